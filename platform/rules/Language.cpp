// The language of the game's texts; start-up sets it from the command line.
#include "platform/rules/Language.h"

int gLanguage = 0;
