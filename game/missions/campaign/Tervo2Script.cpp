#include "game/missions/campaign/Tervo2Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Tervo2Script::Setup() {}

void Tervo2Script::Execute() {}
