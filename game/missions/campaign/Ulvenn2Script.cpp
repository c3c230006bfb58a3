#include "game/missions/campaign/Ulvenn2Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Ulvenn2Script::Setup() {}

void Ulvenn2Script::Execute() {}
