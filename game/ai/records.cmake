# records
# What the AI keeps of hits and aims, which weapons and the player's controller share with the AI:
# the hit report, lock-on and the random aim error, and the AI's mission hooks. Above the object
# model and the application core's clock; the weapons and the player's controller build on it.
add_library(game_ai_records STATIC
  AIFeature.cpp
  LockOn.cpp
  ShotData.cpp
)
target_link_libraries(game_ai_records PUBLIC game_ai game_objects game_app engine_scene engine_core)
kedo_tests(game_ai_records_tests AiRecords_test.cpp LIBS game_ai_records game_objects)
