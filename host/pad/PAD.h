// The four controller ports: pads and rumble.
#pragma once

namespace host::pad {

// The console library's start-up; safe during static initialisation.
void Init();

} // namespace host::pad
