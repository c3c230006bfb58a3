// The development settings of "config.ini": integer keys of its "[default]" section.
#pragma once

// The value of "key = number" in the "[default]" section; 0 when the file, the key or the number
// is missing. With journal set the value passes through the input journal, so a playback
// returns the recorded value.
int GetConfigInt(const char* key, bool journal);
