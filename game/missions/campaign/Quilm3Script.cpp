#include "game/missions/campaign/Quilm3Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Quilm3Script::Setup() {}

void Quilm3Script::Execute() {}
