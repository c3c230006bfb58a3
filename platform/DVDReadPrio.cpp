// The prioritised disc read. Until the console-rules manager exists, drive states are reported
// to the debug output.
#include "platform/DVDReadPrio.h"

#include "engine/core/KedoFile.h"
#include "host/os/OS.h"

namespace {

struct Wait {
    bool done = false;
    int32_t result = 0;
};

void OnRead(int32_t result, host::dvd::FileInfo* info) {
    auto* wait = static_cast<Wait*>(info->userData);
    wait->result = result;
    wait->done = true;
}

const char* StateName(int32_t state) {
    switch (state) {
    case host::dvd::kStateCoverOpen:
        return "cover open";
    case host::dvd::kStateNoDisk:
        return "no disc";
    case host::dvd::kStateWrongDisk:
        return "wrong disc";
    case host::dvd::kStateRetry:
        return "retry";
    case host::dvd::kStateFatalError:
        return "fatal error";
    default:
        return nullptr;
    }
}

} // namespace

int _DVDReadPrio(host::dvd::FileInfo* info, void* buffer, int32_t length, int32_t offset, int32_t priority) {
    if (!info) return -1;
    Wait wait;
    void* const userData = info->userData;
    info->userData = &wait;
    if (!host::dvd::ReadAsyncPrio(info, buffer, length, offset, OnRead, priority)) {
        info->userData = userData;
        return -1;
    }
    int32_t reported = host::dvd::kStateEnd;
    for (;;) {
        // Each status query is a poll point: the completion arrives through it.
        const int32_t state = host::dvd::GetDriveStatus();
        if (state != reported) {
            if (const char* name = StateName(state)) host::os::Report("DVD: %s\n", name);
            reported = state;
        }
        if (wait.done && state == host::dvd::kStateEnd) break;
        // A fatal error or a retry fails the read and never clears by itself: waiting for the
        // drive to go idle would never end.
        if (wait.done && (state == host::dvd::kStateFatalError || state == host::dvd::kStateRetry)) break;
    }
    info->userData = userData;
    return wait.result;
}

void InstallDVDReadPrio() {
    KedoFile::SetReadHook(_DVDReadPrio);
}
