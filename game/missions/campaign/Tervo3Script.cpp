#include "game/missions/campaign/Tervo3Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Tervo3Script::Setup() {}

void Tervo3Script::Execute() {}
