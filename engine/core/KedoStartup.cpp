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

} // namespace

void KedoStartup::InitEngine() {
    static bool done = false;
    if (done) return;
    // A call from inside a step (a name CRC computed by a start-up step, or a step that makes sure
    // the engine is up) finds startup_called set and skips the steps.
    if (!startup_called) {
        startup_called = true;
        KedoPlatformInit();
        InternalStack::Startup();
        InternalCRC::Startup();
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            sReachedSlot = slot;
            if (sSteps[slot]) sSteps[slot]();
        }
    }
    done = true;
}

void KedoStartup::RegisterStep(int slot, void (*step)()) {
    if (slot < kFirstSlot || slot > kLastSlot || !step)
        host::os::Panic(__FILE__, __LINE__, "bad start-up step for slot %d", slot);
    if (sSteps[slot]) host::os::Panic(__FILE__, __LINE__, "start-up slot %d registered twice", slot);
    sSteps[slot] = step;
    if (sReachedSlot >= slot) step();
}
