#include "game/missions/campaign/Quilm2Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Quilm2Script::Setup() {}

void Quilm2Script::Execute() {}
