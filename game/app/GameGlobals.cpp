// The program-wide settings of the command line.
#include "game/app/GameGlobals.h"

char msn_filename[32] = "";
char loadFilename[1024] = "";
uint8_t quitFlag = 0;
uint8_t bDoDump = 0;
int gFontJapanese = 0;
int PALTVFormat = 0;
int TERRAIN_LOD = 0;
int NobodyHome = 0;
int ExitOnFirstUpdate = 0;

// A new setting needs a line here too, or its old value outlives the reset.
void ResetProgramSettings() {
    // Ending the string at its first byte empties it; the bytes behind stay.
    msn_filename[0] = '\0';
    loadFilename[0] = '\0';
    quitFlag = 0;
    bDoDump = 0;
    gLanguage = 0;
    gFontJapanese = 0;
    PALTVFormat = 0;
    TERRAIN_LOD = 0;
    NobodyHome = 0;
    ExitOnFirstUpdate = 0;
}
