// AI units: one round of what every shot and every controller update does with the AI's records
// (a hit report, a lock-on and an aim error packed for the weapons).
#include "engine/core/KedoStartup.h"
#include "game/ai/AiData.h"
#include "game/ai/LockOn.h"
#include "game/ai/RvAI.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectClass.h"

#include <benchmark/benchmark.h>

namespace {

GameObject* Unit(int team, unsigned int seq, const KedoVector3& position) {
    auto* o = new (true) GameObject(nullptr);
    o->SetTeam(team);
    o->SetSeqNo(seq);
    o->SetPosition(position);
    auto* ai = new (true) Rv_AiData(o);
    o->AttachUserData(ai);
    ai->Release();
    return o;
}

void ShotLockAndAimRound(benchmark::State& state) {
    KedoStartup::InitEngine();
    GameObject* shooter = Unit(1, 1, KedoVector3(0.0f, 0.0f, 0.0f));
    GameObject* victim = Unit(2, 2, KedoVector3(0.0f, 0.0f, 100.0f));
    GameObjectClass shot("bench_bolt");
    KedoObject* lock = nullptr;
    float since = 0.0f, x = 0.0f, y = 0.0f;
    for (auto _ : state) {
        gSetShotData(victim, shooter, &shot, 10.0f);
        const float factor = gCalculateLockOn(shooter, victim, &lock, &since);
        gCalculateAimOffset(&x, &y);
        benchmark::DoNotOptimize(gGenerateCompressedOffset(x * factor, y * factor));
    }
    shooter->Release();
    victim->Release();
}
BENCHMARK(ShotLockAndAimRound);

} // namespace
