// The video interface: video modes, frame buffers and retrace callbacks.
#pragma once

namespace host::vi {

// The console library's start-up; safe during static initialisation.
void Init();

} // namespace host::vi
