#include "game/missions/campaign/Sarnoth2Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Sarnoth2Script::Setup() {}

void Sarnoth2Script::Execute() {}
