// Plays the war world as the game does from a disc folder, headless, drawing nothing and in
// virtual time, with the war script installed and the caller's hooks watching every frame and turn.
#pragma once

#include "engine/render/gc/gcVideo.h"
#include "game/app/loop/MissionHandler.h"

// False, after a message naming the program, when the disc folder cannot be read; else true with
// GameMain's result.
bool PlayWarWorld(const char* program, const char* disc, gcVideo::PresentHook present,
                  RunState::TurnHook turn, int& result);
