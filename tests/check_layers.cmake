cmake_minimum_required(VERSION 3.25)
# The tree's layering, checked over every source file (cmake -P):
#   -DROOT=<source tree>              what to check
#   -DLINK_GRAPH=<file>               "<library> <linked>;<linked>..." lines written at configure time
#   -DPLANT_FILE=<file> -DPLANT_AS=<path>   also check FILE as if it stood at PATH (the check's own test)
#   -DPLANT_LINK="<a> <b>"            also take an edge from library a to library b (likewise)
#
# 1. A file includes only its own layer and the layers below it. Layers, from the bottom; a file
#    belongs to the row with the longest matching folder:
set(kLayers
  "host                10"
  "engine/core         20"
  "engine/config       30"
  "engine/scene        40"
  "engine/render       50"
  "engine/memory     55"
  "engine/render/gc    60"
  "platform            70"
  "game                80"
  "game/app/loop       90"
  "main               100"
  "tools              100"
  "bench              100"
  "fuzz               100"
  "tests              100"
)
# game/ holds the application core's base (game/app) and the game's subsystems: they call one another
# both ways, so within that layer the order is the link graph's, which must have no cycle (3.).
#
# Beyond its layer, the scene sees the portable renderer's interface headers: the video device, the
# camera and its visibility sphere, and the render item (it calls only their inline and virtual
# members, so the scene library does not link the renderer).
set(kSceneSeesRenderer
  engine/render/KedoVideo.h
  engine/render/KedoCamera.h
  engine/render/KedoCameraSphere.h
  engine/render/KedoRenderItem.h
)
# 2. Only host/ includes the PC's libraries: SDL, OpenGL, EGL, FFmpeg.
# 3. No library links itself again through the libraries it links.

function(layer_of path out)
  set(best -1)
  set(bestLen 0)
  foreach(row ${kLayers})
    string(REGEX MATCH "^([^ ]+) +([0-9]+)$" m "${row}")
    set(folder "${CMAKE_MATCH_1}")
    set(level "${CMAKE_MATCH_2}")
    string(LENGTH "${folder}" n)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0 AND n GREATER bestLen)
      set(best ${level})
      set(bestLen ${n})
    endif()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

set(problems "")
macro(check_file file rel)
  layer_of("${rel}" from)
  # Every line, so that a problem names its line number.
  file(STRINGS "${file}" all)
  set(n 0)
  foreach(l IN LISTS all)
    math(EXPR n "${n} + 1")
    if(l MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      if(target MATCHES "/")
        layer_of("${target}" to)
        if(to EQUAL -1)
          if(EXISTS "${ROOT}/${target}")
            list(APPEND problems "${rel}:${n}: includes ${target}, which no layer holds")
          endif()
        elseif(from EQUAL -1)
          list(APPEND problems "${rel}:${n}: ${rel} is in no layer")
        elseif(to GREATER from)
          set(allowed FALSE)
          if(rel MATCHES "^engine/scene/" AND target IN_LIST kSceneSeesRenderer)
            set(allowed TRUE)
          endif()
          if(NOT allowed)
            list(APPEND problems "${rel}:${n}: includes ${target}, a layer above its own")
          endif()
        endif()
      endif()
    elseif(l MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|GL/|GLES|EGL/|KHR/|epoxy/|libav|libsw|glad)")
      if(NOT rel MATCHES "^host/")
        list(APPEND problems "${rel}:${n}: only host/ may include the PC's libraries")
      endif()
    endif()
  endforeach()
endmacro()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/host/*" "${ROOT}/engine/*" "${ROOT}/platform/*" "${ROOT}/game/*" "${ROOT}/main/*"
  "${ROOT}/tools/*" "${ROOT}/bench/*" "${ROOT}/fuzz/*" "${ROOT}/tests/*")
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|cpp|cc|inl)$")
list(LENGTH sources count)
foreach(rel ${sources})
  check_file("${ROOT}/${rel}" "${rel}")
endforeach()
if(PLANT_FILE)
  check_file("${PLANT_FILE}" "${PLANT_AS}")
endif()

# Link cycles: peel off libraries whose linked libraries are all peeled; what stays is in a cycle.
if(LINK_GRAPH)
  file(STRINGS "${LINK_GRAPH}" edges)
  if(PLANT_LINK)
    string(REPLACE " " ";" plant "${PLANT_LINK}")
    list(GET plant 0 a)
    list(GET plant 1 b)
    list(APPEND edges "${a} ${b}")
  endif()
  set(nodes "")
  foreach(e ${edges})
    string(REGEX MATCH "^([^ ]+) ?(.*)$" m "${e}")
    set(lib "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" deps "${CMAKE_MATCH_2}")
    list(APPEND nodes ${lib})
    list(APPEND deps_${lib} ${deps})
  endforeach()
  list(REMOVE_DUPLICATES nodes)
  set(left ${nodes})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(next "")
    foreach(lib ${left})
      set(open FALSE)
      foreach(d ${deps_${lib}})
        if(d IN_LIST left AND NOT d STREQUAL lib)
          set(open TRUE)
          break()
        endif()
        if(d STREQUAL lib)
          set(open TRUE)
        endif()
      endforeach()
      if(open)
        list(APPEND next ${lib})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${next})
    # Also peel libraries that no library left links: they only lead into a cycle.
    set(linked "")
    foreach(lib ${left})
      foreach(d ${deps_${lib}})
        if(NOT d STREQUAL lib)
          list(APPEND linked ${d})
        endif()
      endforeach()
    endforeach()
    set(next "")
    foreach(lib ${left})
      if(lib IN_LIST linked)
        list(APPEND next ${lib})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${next})
  endwhile()
  if(left)
    foreach(lib ${left})
      set(inCycle "")
      foreach(d ${deps_${lib}})
        if(d IN_LIST left)
          list(APPEND inCycle ${d})
        endif()
      endforeach()
      string(REPLACE ";" ", " inCycle "${inCycle}")
      list(APPEND problems "link cycle: ${lib} links ${inCycle}")
    endforeach()
  endif()
endif()

if(problems)
  list(LENGTH problems n)
  # Indented lines are printed as they are, one problem a line.
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "layering: ${n} problem(s)\n  ${problems}")
endif()
message(STATUS "layers clean: ${count} files")
