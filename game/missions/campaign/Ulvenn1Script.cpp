#include "game/missions/campaign/Ulvenn1Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Ulvenn1Script::Setup() {}

void Ulvenn1Script::Execute() {}
