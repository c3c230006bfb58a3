// The video interface. Nothing to bring up yet: the window or offscreen surface is made by main.
#include "host/vi/VI.h"

namespace host::vi {

void Init() {}

} // namespace host::vi
