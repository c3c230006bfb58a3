// Whether anyone reads the debug output that Report writes (yes unless told otherwise). When nobody
// does, Report drops its message unformatted, and readers that build messages of their own may
// skip that too.
#pragma once

namespace host::os {

void SetReportsHeard(bool heard);
bool ReportsHeard();

// How many messages Report has been given since the program started, heard or not, and the first
// of them (cut to 255 characters; empty before any): a program that must print none (a benchmark,
// whose timing would include the fault) checks them at its end. Progress lines (Note) are not
// faults and are not counted.
unsigned long ReportsMade();
const char* FirstReport();

} // namespace host::os
