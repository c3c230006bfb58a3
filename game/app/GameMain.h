// The program's entry: the command line, the one-time start-up of every manager, the main loop that
// alternates the front-end shell and the mission loop, and the shutdown in reverse order.
#pragma once

#include <cstdint>

// The mission named on the command line (31 characters and the terminator); empty when none.
extern char msn_filename[32];
// The world file of the mission to run next; empty: the next loop turn is a shell turn.
extern char loadFilename[1024];
extern uint8_t quitFlag;
extern uint8_t bDoDump;
extern int gLanguage;
extern int gFontJapanese;
extern int PALTVFormat;
extern int TERRAIN_LOD;
extern int NobodyHome;
extern int ExitOnFirstUpdate;

// The text languages a language number may select.
constexpr int kLanguageCount = 8;

void ProcessCommandLine(int argc, char** argv);
void OneTimeInit();
void WinLoop();
// The game's own main; returns 0.
int GameMain(int argc, char** argv);

// Puts every program-wide setting of the command line back to its start value (tests).
void ResetCommandLineState();
