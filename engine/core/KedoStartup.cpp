// The engine's one-time start-up.
#include "engine/core/KedoStartup.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoPlatform.h"
#include "engine/core/KedoStack.h"
#include "host/os/OS.h"

bool KedoStartup::startup_called = false;

namespace {

void (*sSteps[KedoStartup::kLastSlot + 1])() = {};
// The last slot start-up has reached; registered steps up to it run as soon as they are registered.
int sReachedSlot = 0;
KedoStartup::TraceHook sTrace = nullptr;

void Trace(int step) {
    if (sTrace) sTrace(step);
}

} // namespace

void KedoStartup::InitEngine() {
    static bool done = false;
    if (done) return;
    // A call from inside a step (a name CRC computed by a start-up step, or a step that makes sure
    // the engine is up) finds startup_called set and skips the steps.
    if (!startup_called) {
        startup_called = true;
        Trace(1);
        KedoPlatformInit();
        Trace(2);
        InternalStack::Startup();
        Trace(3);
        InternalCRC::Startup();
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            sReachedSlot = slot;
            if (sSteps[slot]) {
                Trace(slot);
                sSteps[slot]();
            }
        }
    }
    done = true;
}

void KedoStartup::RegisterStep(int slot, void (*step)()) {
    if (slot < kFirstSlot || slot > kLastSlot || !step)
        host::os::Panic(__FILE__, __LINE__, "bad start-up step for slot %d", slot);
    // A library may register its own step and also be on the engine's list of steps.
    if (sSteps[slot] == step) return;
    if (sSteps[slot]) host::os::Panic(__FILE__, __LINE__, "start-up slot %d registered twice", slot);
    sSteps[slot] = step;
    if (sReachedSlot >= slot) {
        Trace(slot);
        step();
    }
}

void KedoStartup::SetTraceHook(TraceHook hook) {
    sTrace = hook;
}
