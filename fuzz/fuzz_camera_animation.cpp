// The camera-animation chunk reader over arbitrary bytes: chunk sizes and frame counts of any
// value must be read or refused without reading outside the file, and what is read must hold as
// many keyframes as it claims.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoFile.h"
#include "fuzz/FuzzDisc.h"
#include "game/shell/ShellBGManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(data, int32_t(size))) return 0;
    Transition t;
    if (!ShellBGManager::ReadCameraAnimation(file, t)) return 0;
    if (t.frameCount < 1 || size_t(t.frameCount) != t.keys.size()) __builtin_trap();
    float sum = 0.0f;
    for (const TransitionKeyframe& k : t.keys) sum += k.pos.x + k.rot.w + k.fov;
    static volatile float sink;
    sink = sum;
    (void)sink;
    return 0;
}
