#include "game/missions/campaign/Dravik2Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Dravik2Script::Setup() {}

void Dravik2Script::Execute() {}
