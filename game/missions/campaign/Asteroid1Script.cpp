#include "game/missions/campaign/Asteroid1Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Asteroid1Script::Setup() {}

void Asteroid1Script::Execute() {}
