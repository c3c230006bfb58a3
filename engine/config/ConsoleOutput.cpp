/*
 * Sends each console line through one replaceable function pointer, which is never null because
 * clearing it restores the debug-output writer; null text becomes an empty line.
 */
#include "engine/config/ConsoleOutput.h"

#include "host/os/OS.h"

namespace {

ConsoleOutput::WriteFunction sWrite = &ConsoleOutput::DebugWrite;

} // namespace

void ConsoleOutput::SetWriter(WriteFunction write) {
    sWrite = write ? write : &DebugWrite;
}

ConsoleOutput::WriteFunction ConsoleOutput::GetWriter() {
    return sWrite;
}

void ConsoleOutput::Write(const char* text, unsigned int colour) {
    sWrite(text ? text : "", colour);
}

void ConsoleOutput::DebugWrite(const char* text, unsigned int) {
    host::os::Report("%s\n", text ? text : "");
}
