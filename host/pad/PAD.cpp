// The controller ports. Nothing to bring up yet: controllers are opened once main has a window.
#include "host/pad/PAD.h"

namespace host::pad {

void Init() {}

} // namespace host::pad
