// The animation reader over arbitrary bytes: chunks of any length, cycle, bone and key counts of
// any size, and keys of any value must be read or rejected without reading outside the file or
// the scratch stack. Every animation loaded is then played on a channel across its whole phase,
// its events fired, entry points matched against its neighbour and its root flattened.
#include <cstddef>
#include <cstdint>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStack.h"
#include "engine/scene/animation/KedoAnimationCache.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "fuzz/FuzzDisc.h"

namespace {

volatile float sink;

void Event(int code, const KedoObject*, const KedoEffectorChannel&) {
    sink = sink + float(code);
}

// Keeps the entry-point search (frames times bones) short per input.
constexpr int64_t kMaxEntryWork = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();

    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(data, int32_t(size))) return 0;
    KedoAnimationCache cache;
    cache.LoadAnimations(file, "fuzz.anm", false, 0, nullptr);
    // Every listed cycle asked for twice: second cycles of one name load over the first.
    unsigned int crcs[8];
    const int listed = cache.LoadAnimationsDirectory(file, crcs, 4, 0, nullptr);
    for (int i = 0; i < listed; ++i) crcs[listed + i] = crcs[i];
    cache.LoadAnimations(file, "fuzz.anm", 2 * listed, crcs);
    if (InternalStack::GetUsedBytes() != 0) __builtin_trap();

    KedoEffectorChannel channel(0);
    channel.GetPoses().SetCount(4);
    KedoAnimation* previous = nullptr;
    for (auto* node = cache.GetFirst(); node; node = node->Next()) {
        KedoAnimation* a = node->GetValue();
        a->GetEvents().Append({0, 16384, Event});
        a->GetEvents().Append({-5, 1 << 30, Event});
        channel.SelectAnimation(a, 1.5f);
        for (int step = 0; step <= 16; ++step) channel.SetFrame(float(step) / 16.0f);
        KedoQuaternion r;
        KedoVector3 p;
        channel.SetRootFrame(0.75f, r, p);
        a->TriggerEvent(nullptr, channel, 0.25f, 0.75f);
        a->TriggerEvent(nullptr, channel, 0.9f, 0.1f);
        for (int s = 0; s < a->GetCount(); ++s) {
            const KedoKeyFrameSet& set = (*a)[s];
            sink = sink + set.CalcPosition(-1.0f).x + set.CalcPosition(1e9f).y + set.CalcRotation(0.5f).w;
        }
        if (previous && int64_t(previous->GetFrameCount() + 1) * (a->GetCount() + 1) < kMaxEntryWork)
            sink = sink + a->CalculateSingleEntryPoint(0.5f, previous);
        a->RemoveRootYawAndTrans(nullptr);
        channel.SetFrame(0.5f);
        sink = sink + channel.GetPose(0).position.x;
        previous = a;
    }
    channel.SelectAnimation(nullptr, 1.0f);
    return 0;
}
