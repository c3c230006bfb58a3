// Single rays and range queries against the war world as it stands in the thick of the battle: the
// game runs the war world headless (as war_harness does) until the given turn, and the benchmarks run
// there, inside the turn, against its terrain and its units; then the game quits.
//
//   bench_war_rays [benchmark options] [--disc=DISC] [--turn=N]
//
// Every benchmark casts, per iteration, one query per unit alive, of the kind the battle asks most:
// a hover's ground probe (straight down under the unit, a few metres), a shot's step (a few metres
// along the unit's forward axis), a walker's foot rays (four short probes around the unit), a line of
// sight to a unit of the other army, a unit's contact range and a turret's interest range. Times are per
// query (items per second: queries).
#include "bench/WarWorld.h"
#include "game/app/Controller.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsQueries.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

unsigned int gTurn = 300;
bool gRan = false;

// The units alive in the turn the benchmarks run in: live objects that a controller drives.
std::vector<GameObject*> Units() {
    std::vector<GameObject*> units;
    for (auto* node = gameSimWorld->GetObjectList().GetFirst(); node; node = node->Next()) {
        GameEntity* o = node->GetValue();
        if (o->IsLive() && o->GetUserData(Controller::kUserDataId)) units.push_back(o->AsObject());
    }
    return units;
}

KedoVector3 Forward(const GameObject* o) {
    const KedoMatrix m = o->GetObjectMatrix();
    return KedoVector3(m.front.x, m.front.y, m.front.z);
}

// One ray per unit, from and to the points `ends` gives it, with the unit ignored.
template <class Ends>
void CastPerUnit(benchmark::State& state, Ends ends) {
    const std::vector<GameObject*> units = Units();
    PhysicsManager* physics = PhysicsManager::Get();
    int hits = 0;
    for (auto _ : state) {
        for (GameObject* u : units) {
            KedoVector3 from, to;
            ends(u, from, to);
            KedoObject* hit = nullptr;
            KedoVector3 normal;
            hits += physics->RayHit(u, &hit, from, to, normal) < 1.0f;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(units.size()));
    state.counters["units"] = double(units.size());
}

void GroundProbe(benchmark::State& state) {
    CastPerUnit(state, [](const GameObject* u, KedoVector3& from, KedoVector3& to) {
        from = u->GetPosition() + KedoVector3(0.0f, 1.0f, 0.0f);
        to = from - KedoVector3(0.0f, 6.0f, 0.0f);
    });
}

void ShotStep(benchmark::State& state) {
    CastPerUnit(state, [](const GameObject* u, KedoVector3& from, KedoVector3& to) {
        from = u->GetPosition() + KedoVector3(0.0f, 1.5f, 0.0f);
        to = from + Forward(u) * 4.0f;
    });
}

void LineOfSight(benchmark::State& state) {
    const std::vector<GameObject*> units = Units();
    CastPerUnit(state, [&units](const GameObject* u, KedoVector3& from, KedoVector3& to) {
        from = u->GetPosition() + KedoVector3(0.0f, 2.0f, 0.0f);
        to = from + Forward(u) * 60.0f;
        for (const GameObject* other : units) {
            if (other->GetTeam() != u->GetTeam()) {
                to = other->GetPosition() + KedoVector3(0.0f, 1.0f, 0.0f);
                break;
            }
        }
    });
}

// A walker's four foot rays around a unit.
constexpr float kFoot = 1.5f;
const KedoVector3 kFeet[4] = {
    {kFoot, 0.0f, kFoot}, {-kFoot, 0.0f, kFoot}, {kFoot, 0.0f, -kFoot}, {-kFoot, 0.0f, -kFoot}};

void FootRays(benchmark::State& state) {
    const std::vector<GameObject*> units = Units();
    PhysicsManager* physics = PhysicsManager::Get();
    int hits = 0;
    for (auto _ : state) {
        for (GameObject* u : units) {
            const KedoVector3 p = u->GetPosition() + KedoVector3(0.0f, 1.0f, 0.0f);
            KedoObject* hit = nullptr;
            KedoVector3 normal;
            for (const KedoVector3& f : kFeet)
                hits += physics->RayHit(u, &hit, p + f, p + f - KedoVector3(0.0f, 4.0f, 0.0f), normal) < 1.0f;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(units.size()) * 4);
}

void RangePerUnit(benchmark::State& state) {
    const float radius = float(state.range(0));
    const int capacity = int(state.range(1));
    const std::vector<GameObject*> units = Units();
    PhysicsManager* physics = PhysicsManager::Get();
    std::vector<KedoObject*> found(static_cast<size_t>(capacity));
    int total = 0;
    for (auto _ : state)
        for (GameObject* u : units)
            total += physics->GetObjectsInRange(u, u->GetPosition(), radius, found.data(), capacity);
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(units.size()));
    state.counters["found"] =
        state.iterations() ? double(total) / double(state.iterations()) / double(units.size()) : 0.0;
}

BENCHMARK(GroundProbe);
BENCHMARK(ShotStep);
BENCHMARK(LineOfSight);
BENCHMARK(FootRays);
// A body's contact range, and a turret's interest range.
BENCHMARK(RangePerUnit)->Args({6, 64})->Args({150, 128});

void OnTurn(unsigned int turn, int) {
    if (turn != gTurn || gRan) return;
    gRan = true;
    benchmark::RunSpecifiedBenchmarks();
    host::os::RequestQuit();
}

void PresentFrame() {
    host::vi::Flush();
    host::vi::WaitForRetrace();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string disc = KEDO_DEMO_DISC;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.rfind("--disc=", 0) == 0) {
            disc = std::string(a.substr(7));
        } else if (a.rfind("--turn=", 0) == 0) {
            const std::string_view n = a.substr(7);
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), gTurn);
            if (ec != std::errc() || end != n.data() + n.size() || gTurn == 0) {
                std::fprintf(stderr, "bench_war_rays: --turn needs a whole number above 0\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "bench_war_rays: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    int result = 0;
    if (!PlayWarWorld("bench_war_rays", disc.c_str(), PresentFrame, OnTurn, result)) return 2;
    if (!gRan) {
        std::fprintf(stderr, "bench_war_rays: the battle ended before turn %u\n", gTurn);
        return 1;
    }
    return result;
}
