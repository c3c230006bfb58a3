// The program's entry: the command line, the one-time start-up of every manager, the main loop that
// alternates the front-end shell and the mission loop, and the shutdown in reverse order.
#pragma once

#include <cstdint>

#include "game/app/GameGlobals.h"

void ProcessCommandLine(int argc, char** argv);
void OneTimeInit();
void WinLoop();
// The game's own main; returns 0.
int GameMain(int argc, char** argv);

// Puts every program-wide setting of the command line, and what it set in the shell, the views and
// the key handler, back to its start value (tests).
void ResetCommandLineState();
