// The prioritised disc read. While it waits it watches the drive: every poll hands an error state
// to the installed error handler (one message frame per poll) and runs the reset handler, until
// the read has completed and the drive is idle again. Before the console-rules manager installs
// its handlers, drive problems go to the debug output.
#include "platform/disc/DVDReadPrio.h"

#include "engine/core/KedoFile.h"
#include "host/os/OS.h"
#include "platform/disc/DVDErr.h"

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
    // With interrupts masked the completion could never arrive.
    if (host::os::InterruptMaskLevel() > 0) {
        host::os::Report("DVD: blocking read refused while interrupts are masked\n");
        return -1;
    }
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
        DVDErr::Handler handler = DVDErr::GetDVDErrHandler();
        const int code = DVDErr::ErrorCode(state);
        if (code >= 0) {
            if (handler) handler(code);
            DVDErr::SetLastDVDState(state);
        } else if (state == host::dvd::kStateEnd) {
            DVDErr::SetLastDVDState(host::dvd::kStateEnd);
        }
        if (DVDErr::Handler reset = DVDErr::GetResetHandler()) reset(0);
        if (!handler && state != reported) {
            if (const char* name = StateName(state)) host::os::Report("DVD: %s\n", name);
            reported = state;
        }
        if (wait.done && DVDErr::GetLastDVDState() == host::dvd::kStateEnd) break;
        // Without a handler nobody tells the player to fix the drive, and a fatal error or a retry
        // never clears by itself: the failed read returns.
        if (wait.done && !handler &&
            (state == host::dvd::kStateFatalError || state == host::dvd::kStateRetry))
            break;
        // The player closed the window while the drive is in trouble: give up the read rather
        // than wait for a drive that may never recover.
        if (code >= 0 && host::os::QuitRequested()) {
            // A read that cannot be cancelled is already done and its callback on its way.
            if (!wait.done) host::dvd::Cancel(info);
            while (!wait.done) host::os::PollInterrupts();
            if (wait.result >= 0) wait.result = host::dvd::kResultFatalError;
            break;
        }
    }
    info->userData = userData;
    return wait.result;
}

void InstallDVDReadPrio() {
    KedoFile::SetReadHook(_DVDReadPrio);
}
