// Whether anyone reads the debug output that Report writes (yes unless told otherwise). When nobody
// does, Report drops its message unformatted, and readers that build messages of their own may
// skip that too.
#pragma once

namespace host::os {

void SetReportsHeard(bool heard);
bool ReportsHeard();

} // namespace host::os
