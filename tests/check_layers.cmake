cmake_minimum_required(VERSION 3.25)
# The tree's layering, checked over every source file (cmake -P):
#   -DROOT=<source tree>              what to check
#   -DLINK_GRAPH=<file>               "<library> <linked>,<linked>..." lines written at configure time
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
  "engine/memory       55"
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
# Beyond its layer, the scene sees the portable renderer's interface headers: the video device, the
# camera and its visibility sphere, and the render item (it calls only their inline and virtual
# members, so the scene library does not link the renderer).
set(kSceneSeesRenderer
  engine/render/KedoVideo.h
  engine/render/KedoCamera.h
  engine/render/KedoCameraSphere.h
  engine/render/KedoRenderItem.h
)
# 2. Inside game/, one folder is one library, and the folder of a file names its library: the longest
#    matching folder of this table (a concern sub-folder belongs to the library of the folder above
#    it). Every game library of the link graph has a row. Its level orders the libraries for (4.):
#    from the bottom, the part of a game object that the base and the views hold, what the base
#    calls (2D drawing and views, the AI grid and paths), the base, the shell and multiplayer
#    stand-ins, the effects, the object model, and so up to the main loop.
set(kGameLibraries
  "game/entity              game_entity         80"
  "game/ai                  game_ai             81"
  "game/views               game_views          81"
  "game/app                 game_app            82"
  "game/shell               game_shell          83"
  "game/multiplayer         game_multiplayer    83"
  "game/environment         game_environment    84"
  "game/objects             game_objects        85"
  "game/ai/records          game_ai_records     86"
  "game/weapons             game_weapons        87"
  "game/environment/terrain game_terrain        88"
  "game/views/player        game_player_views   88"
  "game/ai/world            game_ai_world       89"
  "game/objects/units       game_units          90"
  "game/missions            game_missions       91"
  "game/app/player          game_player         92"
  "game/app/loop            game_app_loop       95"
)
#    A game file (tests aside: their programs name the libraries they link, and the linker checks
#    those) includes only headers of its own library and of the libraries its library links, directly
#    or through what those link: a library's links are PUBLIC, so that is what its users build and
#    link with. There are no exceptions: a lower library that needs something of a higher one gets it
#    moved down, or through a query the higher library registers.
# 3. Only host/ includes the PC's libraries: SDL, OpenGL, EGL, FFmpeg.
# 4. No library links a library of a higher layer (a library's layer is its folder's: the game's
#    table above, else the row of the folder its name spells, engine_render_gc in engine/render/gc),
#    and no library links itself again through the libraries it links.

foreach(row ${kGameLibraries})
  string(REGEX MATCH "^([^ ]+) +([^ ]+) +([0-9]+)$" m "${row}")
  list(APPEND gameFolders "${CMAKE_MATCH_1}")
  set(libOfFolder_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  set(levelOfLib_${CMAKE_MATCH_2} "${CMAKE_MATCH_3}")
  set(folderOfLib_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
endforeach()

# The layer of a folder, remembered per folder.
function(layer_of dir out)
  if(DEFINED layerOf_${dir})
    set(${out} ${layerOf_${dir}} PARENT_SCOPE)
    return()
  endif()
  set(best -1)
  set(bestLen 0)
  foreach(row ${kLayers})
    string(REGEX MATCH "^([^ ]+) +([0-9]+)$" m "${row}")
    string(LENGTH "${CMAKE_MATCH_1}" n)
    string(FIND "${dir}/" "${CMAKE_MATCH_1}/" at)
    if(at EQUAL 0 AND n GREATER bestLen)
      set(best ${CMAKE_MATCH_2})
      set(bestLen ${n})
    endif()
  endforeach()
  set(layerOf_${dir} ${best} PARENT_SCOPE)
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# The game library of a folder of game/, remembered per folder.
function(library_of dir out)
  if(DEFINED libOf_${dir})
    set(${out} ${libOf_${dir}} PARENT_SCOPE)
    return()
  endif()
  set(best "")
  set(bestLen 0)
  foreach(folder ${gameFolders})
    string(LENGTH "${folder}" n)
    string(FIND "${dir}/" "${folder}/" at)
    if(at EQUAL 0 AND n GREATER bestLen)
      set(best ${libOfFolder_${folder}})
      set(bestLen ${n})
    endif()
  endforeach()
  set(libOf_${dir} "${best}" PARENT_SCOPE)
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The link graph, with each library's reach (everything it links, directly or not).
set(nodes "")
if(LINK_GRAPH)
  file(STRINGS "${LINK_GRAPH}" edges)
  if(PLANT_LINK)
    string(REPLACE " " ";" plant "${PLANT_LINK}")
    list(GET plant 0 a)
    list(GET plant 1 b)
    list(APPEND edges "${a} ${b}")
  endif()
  foreach(e ${edges})
    string(REGEX MATCH "^([^ ]+) ?(.*)$" m "${e}")
    set(lib "${CMAKE_MATCH_1}")
    string(REPLACE "," ";" deps "${CMAKE_MATCH_2}")
    list(APPEND nodes ${lib})
    list(APPEND deps_${lib} ${deps})
  endforeach()
  list(REMOVE_DUPLICATES nodes)
  foreach(lib ${nodes})
    if(lib MATCHES "^game_" AND NOT lib MATCHES "_tests$")
      set(reach ${deps_${lib}})
      set(todo ${deps_${lib}})
      while(todo)
        list(POP_FRONT todo d)
        foreach(dd ${deps_${d}})
          if(NOT dd IN_LIST reach)
            list(APPEND reach ${dd})
            list(APPEND todo ${dd})
          endif()
        endforeach()
      endwhile()
      set(reach_${lib} ${reach})
    endif()
  endforeach()
endif()

set(problems "")
# The line number of the first line of FILE that includes TARGET (read only when a problem is found).
function(line_of file target out)
  file(STRINGS "${file}" all)
  set(n 0)
  foreach(l IN LISTS all)
    math(EXPR n "${n} + 1")
    if(l MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]+)[\">]" AND CMAKE_MATCH_1 STREQUAL target)
      break()
    endif()
  endforeach()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

macro(check_file file rel)
  # Macro arguments are not variables: take the path into one, for the conditions below.
  set(relPath "${rel}")
  get_filename_component(fromDir "${rel}" DIRECTORY)
  layer_of("${fromDir}" from)
  set(fromLib "")
  if(relPath MATCHES "^game/" AND NOT relPath MATCHES "_test\\.")
    library_of("${fromDir}" fromLib)
  endif()
  # Only the include lines: the problems are rare, and their line numbers are looked up then.
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(l IN LISTS includes)
    if(l MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+/[^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      get_filename_component(toDir "${target}" DIRECTORY)
      layer_of("${toDir}" to)
      set(what "")
      if(to EQUAL -1)
        if(EXISTS "${ROOT}/${target}")
          set(what "includes ${target}, which no layer holds")
        endif()
      elseif(from EQUAL -1)
        set(what "${rel} is in no layer")
      elseif(to GREATER from)
        if(NOT (relPath MATCHES "^engine/scene/" AND target IN_LIST kSceneSeesRenderer))
          set(what "includes ${target}, a layer above its own")
        endif()
      elseif(fromLib AND target MATCHES "^game/")
        library_of("${toDir}" toLib)
        if(NOT toLib STREQUAL fromLib AND NOT toLib IN_LIST reach_${fromLib})
          set(what "includes ${target} of ${toLib}, which ${fromLib} does not link")
        endif()
      endif()
      if(what)
        line_of("${file}" "${target}" n)
        list(APPEND problems "${rel}:${n}: ${what}")
      endif()
    elseif(l MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]((SDL|GL/|GLES|EGL/|KHR/|epoxy/|libav|libsw|glad)[^\">]*)")
      if(NOT relPath MATCHES "^host/")
        line_of("${file}" "${CMAKE_MATCH_1}" n)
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

if(LINK_GRAPH)
  # The layer of a library: the game's table, else the folder its name spells, longest first.
  function(library_layer lib out)
    if(DEFINED levelOfLib_${lib})
      set(${out} ${levelOfLib_${lib}} PARENT_SCOPE)
      return()
    endif()
    string(REPLACE "_" ";" parts "${lib}")
    set(level -1)
    while(parts)
      string(REPLACE ";" "/" dir "${parts}")
      if(IS_DIRECTORY "${ROOT}/${dir}")
        layer_of("${dir}" level)
        break()
      endif()
      list(POP_BACK parts)
    endwhile()
    set(${out} ${level} PARENT_SCOPE)
  endfunction()
  foreach(lib ${nodes})
    if(lib MATCHES "^game_" AND NOT DEFINED levelOfLib_${lib})
      list(APPEND problems "${lib} has no row in the game's folder-to-library table")
    endif()
    library_layer(${lib} mine)
    if(mine EQUAL -1)
      continue()
    endif()
    set(seen "")
    foreach(d ${deps_${lib}})
      if(d IN_LIST seen OR NOT d IN_LIST nodes)
        continue()
      endif()
      list(APPEND seen ${d})
      library_layer(${d} theirs)
      if(theirs GREATER mine)
        list(APPEND problems "${lib} links ${d}, a library of a layer above its own")
      endif()
    endforeach()
  endforeach()

  # Link cycles: peel off libraries whose linked libraries are all peeled; what stays is in a cycle.
  set(left ${nodes})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(next "")
    foreach(lib ${left})
      set(open FALSE)
      foreach(d ${deps_${lib}})
        if(d IN_LIST left)
          set(open TRUE)
          break()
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
      if(lib IN_LIST linked OR lib IN_LIST deps_${lib})
        list(APPEND next ${lib})
      else()
        set(changed TRUE)
      endif()
    endforeach()
    set(left ${next})
  endwhile()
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

if(problems)
  list(LENGTH problems n)
  # Indented lines are printed as they are, one problem a line.
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "layering: ${n} problem(s)\n  ${problems}")
endif()
message(STATUS "layers clean: ${count} files")
