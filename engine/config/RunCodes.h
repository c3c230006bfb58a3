// A small named state machine: codes with process, enter and leave functions, one of them current.
// A request made at any time takes effect at the next Process, which leaves the old code, enters
// the new one and runs it. Every step is marked in the value journal so that recorded sessions stay
// aligned with playback.
#pragma once

#include "engine/core/KedoTree.h"

class RunCodes {
public:
    using Function = void (*)();

    struct RunCode {
        unsigned int nameCrc;
        Function enter;
        Function process;
        Function leave;
    };

    explicit RunCodes(const char* name);
    RunCodes(const RunCodes&) = delete;
    RunCodes& operator=(const RunCodes&) = delete;
    ~RunCodes() = default;

    // Keyed by the case-folded name CRC; a key already present keeps its first functions. Any
    // function may be null.
    void Register(const char* name, Function process, Function enter, Function leave);
    // Requests the code of that name (or key) for the next Process; an unknown one requests none,
    // so the next Process leaves the current code and runs nothing. Returns whether it exists.
    bool Set(const char* name);
    bool Set(unsigned int nameCrc);
    void Process();
    // Leaves the current code; afterwards no code is current or requested.
    void Clear();
    // Forgets every code without leaving the current one.
    void Cleanup();

    unsigned int GetNameCrc() const { return mNameCrc; }
    // Keys of the current and the requested code; 0 for none.
    unsigned int GetCurrentCrc() const { return mCurrent ? mCurrent->nameCrc : 0; }
    unsigned int GetRequestedCrc() const { return mRequested ? mRequested->nameCrc : 0; }
    int GetCount() const { return mCodes.GetCount(); }

private:
    unsigned int mNameCrc;
    // Both point into tree nodes, which stay put until Cleanup, and Cleanup clears them.
    RunCode* mCurrent = nullptr;
    RunCode* mRequested = nullptr;
    KedoVisTree<RunCode, unsigned int> mCodes;
    bool mProcessing = false;
};
