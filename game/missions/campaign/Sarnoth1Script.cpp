#include "game/missions/campaign/Sarnoth1Script.h"

// The mission's set-up and stanzas are not written yet: the script runs as its bare frame.
void Sarnoth1Script::Setup() {}

void Sarnoth1Script::Execute() {}
