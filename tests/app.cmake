# app
# The game run whole on the demo disc: turn checksums repeat from run to run and through a recorded
# journal (idle pads and pads a script moves), a tampered journal stops the run, a short run is
# audible, and what cannot be done (below) fails with a message.
set(APP_GAME_ARGS --disc ${CMAKE_BINARY_DIR}/disc --no-gpu --frames 600 --checksums --trace-objects 60
  --trace-events demo.wld)
# Every run of the demo world builds its five props while the world loads.
set(APP_DEMO_EVENTS "event 0 build 100 crate_small team 0" "event 0 build 104 buggy_wreck team 1")
set(APP_WORK ${CMAKE_BINARY_DIR}/tests/app)
add_test(NAME AppTurnChecksumsRepeat
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/repeat
    "-DEXPECT_EVENTS=${APP_DEMO_EVENTS}" -DMODE=repeat -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
add_test(NAME AppJournalReplaysTheRun
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/journal
    "-DEXPECT_EVENTS=${APP_DEMO_EVENTS}" -DMODE=journal -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
add_test(NAME AppTamperedJournalStops
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/tamper
    -DMODE=tamper -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
# The debris world: a row of chunks falls, each removed about three seconds (180 turns) after it
# was built, the same in two runs and through a recorded journal.
set(APP_DEBRIS_ARGS --disc ${CMAKE_BINARY_DIR}/disc --no-gpu --frames 240 --checksums --trace-objects 60
  --trace-events debris.wld)
set(APP_DEBRIS_EVENTS)
foreach(seq 200 201 202 203 204)
  list(APPEND APP_DEBRIS_EVENTS "event 0 build ${seq} debris_chunk team 0" "event 18[0-3] remove ${seq}")
endforeach()
foreach(mode repeat journal)
  add_test(NAME AppDebrisChunks_${mode}
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_DEBRIS_ARGS}" -DWORK=${APP_WORK}/debris_${mode}
      "-DEXPECT_EVENTS=${APP_DEBRIS_EVENTS}" -DMODE=${mode} -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
  set_tests_properties(AppDebrisChunks_${mode} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
endforeach()
# The whole road: the demo pad script drives the player's craft, which shoots down the two enemy
# craft and then the two walkers. Each walker explodes, takes a death behaviour and bursts into
# debris; the craft leave hulks. Two runs print the same, and a journal of the run replays it
# without the script. The walkers fall at turns 2,217 and 2,508 and turns start about 53 frames in,
# so the run takes 2,900 frames.
set(APP_ROAD_ARGS --disc ${CMAKE_BINARY_DIR}/disc --headless --no-gpu --frames 2900 --checksums --trace-events
  demo.wld)
set(APP_ROAD_EVENTS "event [0-9]+ shot 105 redbolt" "event [0-9]+ build 11[0-9] hover_hulk team 0"
  "event [0-9]+ remove 106" "event [0-9]+ remove 107")
foreach(walker 108 109)
  list(APPEND APP_ROAD_EVENTS "event [0-9]+ explode ${walker}"
    "event [0-9]+ death ${walker} (tumble|crash|bigcrash|topple|jump|animated|none)"
    "event [0-9]+ debris ${walker} [1-9][0-9]*" "event [0-9]+ remove ${walker}")
endforeach()
foreach(mode repeat journal)
  add_test(NAME AppTheRoad_${mode}
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_ROAD_ARGS}" -DWORK=${APP_WORK}/road_${mode}
      -DPAD_SCRIPT=${CMAKE_SOURCE_DIR}/data/demo/drive.pad "-DEXPECT_EVENTS=${APP_ROAD_EVENTS}" -DMODE=${mode}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
  set_tests_properties(AppTheRoad_${mode} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)
endforeach()
# A short headless run of the demo mission mixes its music into the sound output.
add_test(NAME AppHeadlessRunIsAudible
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--frames;120;--checksums;demo.wld"
    -DWORK=${APP_WORK}/audible -DMODE=audible -DMIN_TURNS=60 -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
set_tests_properties(AppTurnChecksumsRepeat AppJournalReplaysTheRun AppTamperedJournalStops
  AppHeadlessRunIsAudible PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
# The live objects of the demo world every 60 turns: the terrain (sequence number 0, placed at the
# centre of valley8's extents, grid -60 to 60 on both axes) and each prop with its class, team and
# the world file's place, the same in two runs.
set(APP_TRACE_EXPECTED
  "  0 _gterrain team 0 player -1 pos 0.00 0.00 0.00 vel 0.00 0.00 0.00 hull - shield -"
  "  100 crate_small team 0 player -1 pos 4.00 0.00 10.00 vel 0.00 0.00 0.00 hull - shield -"
  "  101 crate_solid team 0 player -1 pos -4.00 0.00 10.00 vel 0.00 0.00 0.00 hull - shield -"
  "  102 buggy_idle team 1 player -1 pos 0.00 0.00 16.00 vel 0.00 0.00 0.00 hull - shield -"
  "  103 figure_far team 2 player -1 pos 8.00 1.00 30.00 vel 0.00 0.00 0.00 hull - shield -"
  "  104 buggy_wreck team 1 player -1 pos -10.00 0.00 24.00 vel 0.00 0.00 0.00 hull - shield -")
add_test(NAME AppTraceObjectsListsTheProps
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--frames;120;--trace-objects;60;demo.wld"
    -DFIRST_TURN=60 "-DEXPECTED=${APP_TRACE_EXPECTED}" -P ${CMAKE_CURRENT_SOURCE_DIR}/trace_objects.cmake)
set_tests_properties(AppTraceObjectsListsTheProps PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)

# The battle world: a dozen computer-driven units on each of teams 1 (sequence numbers 100 to 111)
# and 2 (112 to 123) find each other, close, fire and die on both sides, the same in two runs and
# through a recorded journal.
set(APP_BATTLE_ARGS --disc ${CMAKE_BINARY_DIR}/disc --headless --no-gpu --frames 3600 --checksums
  --trace-events battle.wld)
set(APP_BATTLE_BLUE "1(0[0-9]|1[01])")
set(APP_BATTLE_RED "1(1[2-9]|2[0-3])")
set(APP_BATTLE_EVENTS
  "event [0-9]+ shot ${APP_BATTLE_BLUE} redbolt" "event [0-9]+ shot ${APP_BATTLE_RED} redbolt"
  "event [0-9]+ explode ${APP_BATTLE_BLUE}" "event [0-9]+ explode ${APP_BATTLE_RED}"
  "event [0-9]+ death ${APP_BATTLE_BLUE} [a-z]+" "event [0-9]+ death ${APP_BATTLE_RED} [a-z]+"
  "event [0-9]+ kill ${APP_BATTLE_BLUE} ${APP_BATTLE_RED}" "event [0-9]+ kill ${APP_BATTLE_RED} ${APP_BATTLE_BLUE}")
foreach(mode repeat journal)
  add_test(NAME AppBattleBothTeamsFight_${mode}
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_BATTLE_ARGS}" -DWORK=${APP_WORK}/battle_${mode}
      "-DEXPECT_EVENTS=${APP_BATTLE_EVENTS}" -DMODE=${mode} -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
  set_tests_properties(AppBattleBothTeamsFight_${mode} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)
endforeach()

# A run that draws nothing (--no-gpu) plays exactly as the same run drawn offscreen: the effects
# that take random draws while the scene is drawn still take them.
add_test(NAME AppBattleRunsAlikeDrawnOrNot
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--frames;300;--checksums;--trace-objects;60;--trace-events;battle.wld"
    -DWORK=${APP_WORK}/battle_drawn -DMODE=drawn -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
set_tests_properties(AppBattleRunsAlikeDrawnOrNot PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 900)

# The same for the demo drive: the props beside the road (whose placing the collision proxies
# read), the dust, the HUD and the craft's effects are walked without being drawn.
add_test(NAME AppDriveRunsAlikeDrawnOrNot
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--frames;420;--checksums;--trace-objects;60;--trace-events;demo.wld"
    -DPAD_SCRIPT=${CMAKE_SOURCE_DIR}/data/demo/drive.pad
    -DWORK=${APP_WORK}/drive_drawn -DMODE=drawn -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
set_tests_properties(AppDriveRunsAlikeDrawnOrNot PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 900)

# What cannot be done ends with a message and a non-zero exit: --help, screenshots, the sound
# output, discs without missions, journals of another run, a world too crowded to hold.
foreach(mode help screenshot audio disc journal padscript crowd drive)
  add_test(NAME AppExits_${mode}
    COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> -DDISC=${CMAKE_BINARY_DIR}/disc
      -DWORK=${APP_WORK}/exits_${mode} -DMODE=${mode} -P ${CMAKE_CURRENT_SOURCE_DIR}/app_exits.cmake)
  set_tests_properties(AppExits_${mode} PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
endforeach()

# Pads that change during a recorded run replay from the journal alone.
add_test(NAME AppJournalReplaysChangingPads
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_GAME_ARGS}" -DWORK=${APP_WORK}/pads
    -DMODE=pads -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
set_tests_properties(AppJournalReplaysChangingPads PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)

# A build with nothing changed lays out no part of the demo disc again.
add_test(NAME DemoDiscIsLaidOutOnlyWhenItChanges
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target disc -- -n)
set_tests_properties(DemoDiscIsLaidOutOnlyWhenItChanges PROPERTIES
  FAIL_REGULAR_EXPRESSION "demo disc|Laying out")

# Without an OpenGL driver the picture tests and a headless screenshot fail; none skips or passes.
foreach(program host_gx_gl_tests engine_render_gc_tests engine_render_gc_shadow_tests)
  add_test(NAME ${program}_FailWithoutAContext
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -P ${CMAKE_CURRENT_SOURCE_DIR}/no_context.cmake)
  set_tests_properties(${program}_FailWithoutAContext PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
endforeach()
add_test(NAME AppScreenshotFailsWithoutAContext
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--frames;3;--screenshot;2:${APP_WORK}/nocontext.png;demo.wld"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/no_context.cmake)
set_tests_properties(AppScreenshotFailsWithoutAContext PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)

# The demo world's hover craft over 900 frames driven by the demo pad script: the player's craft
# floats at its hover height (1.7 m over the valley's floor at -40, -40) until the pad moves, then
# reaches its top speed and never exceeds it, on the diagonal either; two runs trace the same.
add_test(NAME AppHoverCraftDrivesAlike
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/drive.pad;--frames;900;--trace-objects;30;demo.wld"
    -DFIRST_TURN=30 -DMIN_TRACES=25 -DSEQ=105 -DCLASS=hover_buggy -DX=-40.00 -DY=1.70 -DZ=-40.00
    -DREST_UNTIL=90 -DTOP=3000
    -P ${CMAKE_CURRENT_SOURCE_DIR}/hover_runs.cmake)
set_tests_properties(AppHoverCraftDrivesAlike PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)
# The demo world's sky in the game's pictures, against committed golden ones.
kedo_tests(app_sky_pictures_tests sky_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_sky_pictures_tests PRIVATE KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden"
  KEDO_PAD_SCRIPT="${CMAKE_SOURCE_DIR}/data/demo/drive.pad")
add_dependencies(app_sky_pictures_tests game disc)
# The player's chase and cockpit views and the bolts in flight, against committed golden pictures.
kedo_tests(app_view_pictures_tests view_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_view_pictures_tests PRIVATE KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden"
  KEDO_PAD_SCRIPT="${CMAKE_SOURCE_DIR}/data/demo/drive.pad")
add_dependencies(app_view_pictures_tests game disc)
# The storm worlds' rain, lightning and night sky in the game's pictures, against golden ones.
kedo_tests(app_weather_pictures_tests weather_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_weather_pictures_tests PRIVATE KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden")
add_dependencies(app_weather_pictures_tests game disc)
# The demo world's dust and an explosion's screen blur in the game's pictures, each against a golden
# one and against the same frame without the effect.
kedo_tests(app_effect_pictures_tests effects_pictures_test.cpp LIBS host_gx)
target_compile_definitions(app_effect_pictures_tests PRIVATE KEDO_GAME="$<TARGET_FILE:game>"
  KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc" KEDO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden"
  KEDO_PAD_SCRIPT="${CMAKE_SOURCE_DIR}/data/demo/drive.pad")
add_dependencies(app_effect_pictures_tests game disc)

# The walking world's walker over 900 frames walked by its pad script: it stands until the pad
# moves, walks the valley's floor at its class's top speed (3 m/s) and climbs the ramp, whose
# normal has y 0.7, at 0.49 of it; two runs trace the same.
add_test(NAME AppWalkerWalksTheFloorAndClimbsTheRamp
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/walk.pad;--frames;900;--trace-objects;30;walk.wld"
    -DFIRST_TURN=30 -DMIN_TRACES=25 -DSEQ=101 -DCLASS=walker_figure -DREST_UNTIL=60 -DTOP=300 -DSLOPE=147
    -P ${CMAKE_CURRENT_SOURCE_DIR}/walker_runs.cmake)
set_tests_properties(AppWalkerWalksTheFloorAndClimbsTheRamp PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 300)

# The demo drive's player craft aims its cabin, a turret, at the target it locks and at what it is
# interested in while it drives about: within 1.5 rad either side and 0.35 rad up and down, at most
# 2 rad/s in yaw and 1.5 rad/s in pitch, back to rest without a target; two runs trace the same.
add_test(NAME AppHoverCraftTurretFollowsItsTarget
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/drive.pad;--frames;1800;--trace-objects;30;demo.wld"
    -DFIRST_TURN=30 -DSEQ=105 -DCLASS=hover_buggy -DTRACE_TURNS=30 -DYAW_MIN=-1500 -DYAW_MAX=1500
    -DPITCH_MIN=-350 -DPITCH_MAX=350 -DSLACK=20 -DYAW_RATE=2000 -DPITCH_RATE=1500 -DMIN_FOLLOW=5
    -P ${CMAKE_CURRENT_SOURCE_DIR}/turret_runs.cmake)
set_tests_properties(AppHoverCraftTurretFollowsItsTarget PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)

# The demo drive shoots down both enemy craft: the player's craft (105) fires red bolts four times a
# second, each enemy (106, 107) loses its shield, then its hull, explodes, is credited to the
# player's craft and removed.
add_test(NAME AppHoverCraftShootsDownTheEnemies
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/drive.pad;--frames;1800;--trace-objects;30;--trace-events;demo.wld"
    -DSHOOTER=105 -DSHOT=redbolt -DRATE=15 "-DVICTIMS=106;107" -DHULL=200.00
    -P ${CMAKE_CURRENT_SOURCE_DIR}/weapon_runs.cmake)
set_tests_properties(AppHoverCraftShootsDownTheEnemies PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)
# Then the drive turns on the two enemy walkers (108, 109) and shoots them down in turn: each one,
# without a shield, loses its hull, dies by one of its class's deaths, is credited to the player's
# craft and removed.
add_test(NAME AppHoverCraftShootsDownTheWalkers
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/drive.pad;--frames;2900;--trace-objects;30;--trace-events;demo.wld"
    -DSHOOTER=105 -DSHOT=redbolt "-DALSO=hover_grenade;hover_charge" -DRATE=15 "-DVICTIMS=108;109"
    -DHULL=120.00 "-DDEATHS=topple;crash;none"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/weapon_runs.cmake)
set_tests_properties(AppHoverCraftShootsDownTheWalkers PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)
add_test(NAME AppHoverCraftThrowsGrenadesAndCharges
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/drive.pad;--frames;1970;--trace-events;demo.wld"
    -DSHOOTER=105 "-DSHOTS=hover_grenade;hover_charge" -DPRESSES=2
    -P ${CMAKE_CURRENT_SOURCE_DIR}/blast_runs.cmake)
set_tests_properties(AppHoverCraftThrowsGrenadesAndCharges PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)

# branch hero: the hero world driven by its pad script: the blade's combos fell the practice figure
# (101), credited to the hero (100); the blade is thrown twice; the hero deflects a walker's bolt
# and, turned about, pushes two of the walkers (103 to 105); the same in two runs. A deflected bolt
# flies on as it came (only its owner changes), so in this run none comes back at a walker.
set(APP_HERO_ARGS --disc ${CMAKE_BINARY_DIR}/disc --headless --no-gpu --frames 2400 --checksums
  --trace-events --trace-objects 60 hero.wld)
set(APP_HERO_EVENTS "event [0-9]+ kill 100 101" "event [0-9]+ shot 100 hero_thrown" "event [0-9]+ death 101 [a-z]+"
  "event [0-9]+ deflect 100 redbolt" "event [0-9]+ push 100 10[345]")
add_test(NAME AppHeroFightsAlike
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> "-DARGS=${APP_HERO_ARGS}" -DWORK=${APP_WORK}/hero
    -DPAD_SCRIPT=${CMAKE_SOURCE_DIR}/data/demo/hero.pad "-DEXPECT_EVENTS=${APP_HERO_EVENTS}" -DMODE=repeat
    -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
# The warp (the special at frame 1400, when the hero's force first suffices for it) halves the pace
# of the walkers (103 to 105) for its hold.
add_test(NAME AppHeroWarpSlowsTheWorld
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--no-gpu;--pad-script;${CMAKE_SOURCE_DIR}/data/demo/hero.pad;--frames;2400;--trace-objects;60;hero.wld"
    "-DWALKERS=103;104;105" -DWARP_FROM=1400 -DMIN_SLOW=5 -P ${CMAKE_CURRENT_SOURCE_DIR}/hero_runs.cmake)
# Drawn, the hero world shows its loading backdrop (no missing picture is said) and the program
# leaves with its leak check passed, as the same run without drawing does.
add_test(NAME AppHeroRunsAlikeDrawnOrNot
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game>
    "-DARGS=--disc;${CMAKE_BINARY_DIR}/disc;--headless;--frames;180;--checksums;hero.wld"
    -DPAD_SCRIPT=${CMAKE_SOURCE_DIR}/data/demo/hero.pad -DMIN_TURNS=60 "-DREFUSE_ERR=cannot load the picture;Sanitizer"
    -DWORK=${APP_WORK}/hero_drawn -DMODE=drawn -P ${CMAKE_CURRENT_SOURCE_DIR}/app_runs.cmake)
set_tests_properties(AppHeroFightsAlike AppHeroWarpSlowsTheWorld AppHeroRunsAlikeDrawnOrNot PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp" TIMEOUT 600)
# world2: the developer's unit-test world writes its report block to the debug output.
add_test(NAME AppUnitTestWorldReports
  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:game> -DDISC=${CMAKE_BINARY_DIR}/disc
    -P ${CMAKE_CURRENT_SOURCE_DIR}/unittest_run.cmake)

# squads2: the player's squad of three walkers on the demo world, made by a test mission script,
# behind the player's craft driven by the demo drive's pad script through the real mission loop; two
# runs in processes of their own trace the same lines.
kedo_tests(app_squad_runs_tests squad_runs_test.cpp ${CMAKE_SOURCE_DIR}/main/PadScript.cpp
  LIBS game_app_loop host_pad)
target_compile_definitions(app_squad_runs_tests PRIVATE KEDO_DEMO_DISC="${CMAKE_BINARY_DIR}/disc"
  KEDO_DRIVE_PAD="${CMAKE_SOURCE_DIR}/data/demo/drive.pad")
add_dependencies(app_squad_runs_tests disc)
add_test(NAME AppSquadRunRepeats
  COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:app_squad_runs_tests>
    -DFILTER=SquadRun.TheSquadFollowsTheCraftAttacksOnThePressAndRegroups
    -DWORK=${CMAKE_BINARY_DIR}/tests/squad_runs "-DANSWERS=\nscript squad " -P ${CMAKE_CURRENT_SOURCE_DIR}/script_runs.cmake)
set_tests_properties(AppSquadRunRepeats PROPERTIES TIMEOUT 600
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
add_test(NAME AppFlockRunRepeats
  COMMAND ${CMAKE_COMMAND} -DTEST=$<TARGET_FILE:app_squad_runs_tests>
    -DFILTER=SquadRun.AWedgeFlockHoldsItsSlotsAndReformsWhenItsLeaderDies
    -DWORK=${CMAKE_BINARY_DIR}/tests/flock_runs "-DANSWERS=\nscript flock " -P ${CMAKE_CURRENT_SOURCE_DIR}/script_runs.cmake)
set_tests_properties(AppFlockRunRepeats PROPERTIES TIMEOUT 600
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
# SDL2 and FFmpeg are loaded when a window, a controller, the sound device, a track or a movie is
# first wanted: the game program must not need them at start.
add_test(NAME GameNeedsNeitherSdlNorFfmpegAtStart
  COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DPROGRAM=$<TARGET_FILE:game>
    "-DFORBIDDEN=libSDL2;libav;libsw" -P ${CMAKE_CURRENT_SOURCE_DIR}/needed_libs.cmake)
