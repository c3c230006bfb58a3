# Runs scripts/install-deps (SCRIPT) against fake system tools in WORK and checks what it asks of
# apt: as root or through sudo, on Debian 12 and newer (and systems derived from Debian), with the
# clang runtime of the release's clang, and refusing what it cannot serve.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)

# fake(NAME BODY): a shell script NAME on the fake PATH.
function(fake name body)
  file(WRITE ${WORK}/bin/${name} "#!/bin/sh\n${body}\n")
  file(CHMOD ${WORK}/bin/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
foreach(tool sed grep head)
  find_program(real_${tool} ${tool} REQUIRED)
  file(CREATE_LINK ${real_${tool}} ${WORK}/bin/${tool} SYMBOLIC)
endforeach()
find_program(BASH bash REQUIRED)
fake(id "[ \"$1\" = -u ] && echo \"$FAKE_UID\"")
# Packages listed in WORK/installed are installed.
fake(dpkg-query "for last; do :; done; grep -qx \"$last\" ${WORK}/installed && echo 'install ok installed' || exit 1")
# apt knows clang-FAKE_CLANG; with FAKE_LISTS_EMPTY only once its lists were updated.
fake(apt-cache "[ -n \"$FAKE_LISTS_EMPTY\" ] && [ ! -e ${WORK}/updated ] && exit 0
echo clang; echo \"  Depends: clang-$FAKE_CLANG\"")
fake(apt-get "echo \"apt-get $*\" >> ${WORK}/log; [ \"$1\" = update ] && : > ${WORK}/updated; exit 0")
set(SUDO "echo sudo >> ${WORK}/log; \"$@\"")

# run(NAME OS_RELEASE_TEXT UID CLANG INSTALLED [LISTS_EMPTY]): sets NAME_rc, NAME_log, NAME_err.
function(run name release uid clang installed)
  file(WRITE ${WORK}/os-release "${release}")
  file(WRITE ${WORK}/installed "${installed}")
  file(REMOVE ${WORK}/log ${WORK}/updated)
  set(empty "")
  if(ARGN)
    set(empty 1)
  endif()
  execute_process(COMMAND env -i PATH=${WORK}/bin OS_RELEASE=${WORK}/os-release FAKE_UID=${uid}
      FAKE_CLANG=${clang} FAKE_LISTS_EMPTY=${empty} ${BASH} ${SCRIPT}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(log "")
  if(EXISTS ${WORK}/log)
    file(READ ${WORK}/log log)
  endif()
  set(${name}_rc "${rc}" PARENT_SCOPE)
  set(${name}_log "${log}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# check(WHAT CONDITION): CONDITION is an if() expression over the variables above.
function(check what condition)
  cmake_language(EVAL CODE "if(NOT (${condition}))\n message(FATAL_ERROR [==[install-deps ${what}]==])\nendif()")
endfunction()

set(DEBIAN12 "ID=debian\nVERSION_ID=\"12\"\n")
set(DEBIAN13 "ID=debian\nVERSION_ID=\"13\"\n")
set(ALL "cmake\nninja-build\ng++\nmake\npkg-config\nlld\nclang\nzlib1g-dev\nlibpng-dev\nlibsdl2-dev\nlibegl-dev\nlibgl-dev\nlibopengl-dev\nlibegl-mesa0\nlibgl1-mesa-dri\nlibavformat-dev\nlibavcodec-dev\nlibavutil-dev\nlibswscale-dev\nlibswresample-dev\nlibgtest-dev\nlibbenchmark-dev\nxvfb\nxauth\nlibclang-rt-14-dev\n")

# Everything there: apt is not asked for anything.
fake(sudo "${SUDO}")
run(done "${DEBIAN12}" 0 14 "${ALL}")
check("with everything installed failed (${done_rc}): ${done_err}" "done_rc EQUAL 0")
check("with everything installed called apt: ${done_log}" "done_log STREQUAL \"\"")

# Root on Debian 13 (clang 19): apt directly, never sudo, with clang 19's runtime.
run(root "${DEBIAN13}" 0 19 "")
check("as root failed (${root_rc}): ${root_err}" "root_rc EQUAL 0")
check("as root used sudo: ${root_log}" "NOT root_log MATCHES sudo")
check("as root did not update and install: ${root_log}"
  "root_log MATCHES \"^apt-get update -qq\napt-get install -y -qq --no-install-recommends cmake \"")
check("installs no clang 19 runtime: ${root_log}" "root_log MATCHES \" libclang-rt-19-dev\n$\"")
check("installs a runtime of another clang: ${root_log}" "NOT root_log MATCHES \"libclang-rt-14\"")

# A user with sudo on Debian 12: each apt call through sudo.
run(user "${DEBIAN12}" 1000 14 "")
check("as a user failed (${user_rc}): ${user_err}" "user_rc EQUAL 0")
check("as a user did not use sudo for each apt call: ${user_log}"
  "user_log MATCHES \"^sudo\napt-get update -qq\nsudo\napt-get install .* libclang-rt-14-dev\n$\"")

# Lists that do not know clang yet are updated once, then read again.
run(lists "${DEBIAN12}" 0 14 "" empty)
check("with empty package lists failed (${lists_rc}): ${lists_err}" "lists_rc EQUAL 0")
check("with empty package lists: ${lists_log}"
  "lists_log MATCHES \"^apt-get update -qq\napt-get install .* libclang-rt-14-dev\n$\"")

# A system derived from Debian is served too.
run(derived "ID=ubuntu\nID_LIKE=debian\nVERSION_ID=\"24.04\"\n" 0 18 "")
check("on a Debian derivative failed (${derived_rc}): ${derived_err}" "derived_rc EQUAL 0")

# What it cannot serve: a user without sudo, an old or a foreign system. Nothing is installed.
file(REMOVE ${WORK}/bin/sudo)
run(nosudo "${DEBIAN12}" 1000 14 "")
check("without sudo did not fail: ${nosudo_rc}" "nosudo_rc EQUAL 1")
check("without sudo said: ${nosudo_err}" "nosudo_err MATCHES \"needs root\"")
run(old "ID=debian\nVERSION_ID=\"11\"\n" 0 11 "")
check("on Debian 11 did not fail: ${old_rc} ${old_log}" "old_rc EQUAL 1 AND old_log STREQUAL \"\"")
check("on Debian 11 said: ${old_err}" "old_err MATCHES \"Debian 12\"")
run(foreign "ID=fedora\nVERSION_ID=\"40\"\n" 0 18 "")
check("on Fedora did not fail: ${foreign_rc}" "foreign_rc EQUAL 1 AND foreign_log STREQUAL \"\"")
