// The particle description reader over arbitrary bytes, in the text or the pre-parsed form: the
// input is "fuzz.pse", read through ParticleEmitterDesc::Get beside a small description it may name
// ("sub") and itself, then released. Every description must be gone again afterwards.
#include "fuzz/FuzzDisc.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterDesc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    fuzzdisc::StartEngine();
    static const bool mounted = [] {
        static const char kSub[] = "ParticleEmitter(\"sub\") { ParticleState() { LifeTime(2); } }";
        return fuzzdisc::MountFiles(
            {{"sub.pse", std::vector<uint8_t>(kSub, kSub + std::strlen(kSub))}, {"fuzz.pse", {}}});
    }();
    if (!mounted || !fuzzdisc::SetFile("fuzz.pse", data, size)) return 0;
    if (ParticleEmitterDesc* desc = ParticleEmitterDesc::Get("fuzz")) {
        // Evaluate one particle of what was read: nothing it holds may be out of reach.
        Particle p;
        Particle::sRandSeed = 0;
        desc->SetupParticle(p, {}, {0, 0, 0});
        desc->UpdateParticle(p, 0.5f * desc->mMaxParticleLife);
        (void)desc->GetLifeTime();
        desc->Release();
    }
    if (ParticleEmitterDesc::sList && ParticleEmitterDesc::sList->GetCount() != 0) __builtin_trap();
    return 0;
}
