#include "game/missions/campaign/Sarnoth3Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Sarnoth3Script::Setup() {}

void Sarnoth3Script::Execute() {}
