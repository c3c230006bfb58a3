#include "game/missions/campaign/Quilm1Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Quilm1Script::Setup() {}

void Quilm1Script::Execute() {}
