// The drive watch shared by every blocking disc read: the installed disc-error and reset handlers
// and the drive state seen by the last check.
#pragma once

#include <cstdint>

class DVDErr {
public:
    // Disc-error codes handed to the error handler.
    enum Code { kCoverOpen = 0, kNoDisc = 1, kRetry = 2, kFatal = 3 };
    using Handler = void (*)(int);

    // Reads the drive state once, calls the error handler for an error state, stores and returns
    // the state.
    static int32_t CheckDVD();
    static void SetDVDErrHandler(Handler handler);
    static void SetResetHandler(Handler handler);
    static Handler GetDVDErrHandler() { return mHandler; }
    static Handler GetResetHandler() { return mResetHandler; }
    static int32_t GetLastDVDState() { return mLastDVDState; }

    // The error code of a drive state, -1 for the states that call no handler.
    static int ErrorCode(int32_t driveState);

    // Tests: no handlers, state idle.
    static void ResetForTests();

    // The disc read's own update of the last state (idle, or an error state).
    static void SetLastDVDState(int32_t state) { mLastDVDState = state; }

private:
    static int32_t mLastDVDState;
    static Handler mHandler;
    static Handler mResetHandler;
};
