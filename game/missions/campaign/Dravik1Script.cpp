#include "game/missions/campaign/Dravik1Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Dravik1Script::Setup() {}

void Dravik1Script::Execute() {}
