// The drive watch's handlers and last state.
#include "platform/disc/DVDErr.h"

#include "host/dvd/DVD.h"

int32_t DVDErr::mLastDVDState = host::dvd::kStateEnd;
DVDErr::Handler DVDErr::mHandler = nullptr;
DVDErr::Handler DVDErr::mResetHandler = nullptr;

// A missing and a wrong disc both give 1. Since kCoverOpen is 0, callers must test for code >= 0
// and not for a non-zero code.
int DVDErr::ErrorCode(int32_t driveState) {
    switch (driveState) {
    case host::dvd::kStateCoverOpen:
        return kCoverOpen;
    case host::dvd::kStateNoDisk:
    case host::dvd::kStateWrongDisk:
        return kNoDisc;
    case host::dvd::kStateRetry:
        return kRetry;
    case host::dvd::kStateFatalError:
        return kFatal;
    default:
        return -1;
    }
}

int32_t DVDErr::CheckDVD() {
    const int32_t state = host::dvd::GetDriveStatus();
    const int code = ErrorCode(state);
    if (code >= 0 && mHandler) mHandler(code);
    // Stored after the handler has run: during that call GetLastDVDState still returns the
    // previous state, and a state set by the handler itself is overwritten.
    mLastDVDState = state;
    return mLastDVDState;
}

void DVDErr::SetDVDErrHandler(Handler handler) {
    mHandler = handler;
}

void DVDErr::SetResetHandler(Handler handler) {
    mResetHandler = handler;
}

void DVDErr::ResetForTests() {
    mLastDVDState = host::dvd::kStateEnd;
    mHandler = nullptr;
    mResetHandler = nullptr;
}
