// The program-wide settings that the command line sets and the shell, the worlds and the mission
// loop read.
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

// Puts these settings back to their start values (tests).
void ResetProgramSettings();
