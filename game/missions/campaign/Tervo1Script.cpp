#include "game/missions/campaign/Tervo1Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Tervo1Script::Setup() {}

void Tervo1Script::Execute() {}
