#include "game/missions/campaign/Dravik3Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Dravik3Script::Setup() {}

void Dravik3Script::Execute() {}
