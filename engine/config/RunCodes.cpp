#include "engine/config/RunCodes.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "host/os/OS.h"

namespace {

// Step marks are left out of the sync checksum: they only keep the value stream aligned.
void Mark(unsigned int value) {
    KedoValue::Record(value, KedoValue::kUnchecked);
}

} // namespace

RunCodes::RunCodes(const char* name) : mNameCrc(CalcStrCRC(name, 0)) {}

void RunCodes::Register(const char* name, Function process, Function enter, Function leave) {
    unsigned int key = CalcStrCRC(name, 0);
    if (mCodes.Find(key)) return;
    if (!mCodes.Insert(RunCode{key, enter, process, leave}, key))
        host::os::Report("RunCodes: no room for code '%s'\n", name ? name : "");
}

bool RunCodes::Set(const char* name) {
    return Set(CalcLowerCRC(name, 0));
}

bool RunCodes::Set(unsigned int nameCrc) {
    auto* node = mCodes.Find(nameCrc);
    mRequested = node ? &node->GetValue() : nullptr;
    return node != nullptr;
}

// Every callout may call back into the machine (Set, Clear, Cleanup, Register), so the current and
// requested codes are read afresh after each one and no record is touched once its function ran.
void RunCodes::Process() {
    // A code's function that runs the machine again would leave and enter codes without end.
    if (mProcessing) {
        host::os::Report("RunCodes: Process called from inside a run code; ignored\n");
        return;
    }
    mProcessing = true;
    Mark(2);
    if (mRequested != mCurrent) {
        // As in Clear: nothing is current while the old code leaves.
        RunCode* old = mCurrent;
        mCurrent = nullptr;
        if (old && old->leave) old->leave();
        mCurrent = mRequested;
        if (mCurrent && mCurrent->enter) {
            Mark(mCurrent->nameCrc);
            mCurrent->enter();
        }
    }
    if (mCurrent && mCurrent->process) {
        Mark(mCurrent->nameCrc);
        mCurrent->process();
    }
    Mark(3);
    mProcessing = false;
}

void RunCodes::Clear() {
    // No code is current while its leave function runs, so a leave that clears the machine again
    // does not recurse.
    RunCode* old = mCurrent;
    mCurrent = nullptr;
    if (old && old->leave) old->leave();
    mCurrent = nullptr;
    mRequested = nullptr;
}

void RunCodes::Cleanup() {
    mCurrent = nullptr;
    mRequested = nullptr;
    mCodes.RemoveAll();
}
