// Destruction: the break-up of a unit at once (explosion, a debris cluster of about 25 pieces, its
// scorch mark, smoke and wreck), one step of a drawn debris cluster of 25 pieces, and the scorch
// marks' batch of 200 marks drawn for one view.
#include "bench/BenchDisc.h"
#include "bench/BenchWorlds.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/environment/effects/Decal.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/ChunkCluster.h"
#include "game/objects/destruction/ChunkModel.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/destruction/DestructionDataGlobals.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

bool FlatGround(int, int, int& steps) {
    steps = 0;
    return true;
}

GameObjectClass* gWreckClass = nullptr;

// The script API's placement, as the mission runtime registers it: a plain wreck object.
int PlaceWreck(const char*, const KedoObject* reference, const char*, int, int) {
    GameObjectDescriptor desc;
    desc.cls = gWreckClass;
    desc.seqNo = gameSimWorld->GetObjectList().TakeSequence();
    desc.position = reference->GetWorldPosition();
    GameObject* wreck = gWreckClass->Build(desc);
    if (!wreck) return 0;
    const int seq = int(wreck->GetSeqNo());
    wreck->Release();
    return seq;
}

GameObject* WreckOf(int handle) {
    return gameSimWorld->GetObjectList().FindSequence(unsigned(handle));
}

GameObjectClass* ClassFrom(const char* name, const std::string& text) {
    KedoFile file(nullptr, "rb");
    if (!file.LoadBytesForTests(text.data(), int32_t(text.size()))) std::abort();
    return gGameObjectClass.CreateInstance(name, file);
}

void PutSmoke(const BenchDisc& disc) {
    for (const char* name : {"blacksmoke_small", "blacksmoke_medium", "blacksmoke_big"}) {
        const std::string text = std::string("ParticleEmitter(\"") + name + "\")\n{\n}\n";
        disc.Put(std::string(name) + ".pse", text.data(), text.size());
    }
}

// A unit 8 x 4 x 8 (half-extents z 4: 15 to 24 pieces) that dies without a death behaviour.
void DeathSequence(benchmark::State& state) {
    BenchDisc disc("destruction");
    PutSmoke(disc);
    BenchWorlds worlds(disc);
    DestructionDataGlobals::Initialize();
    Decal::sTerrainHeight = FlatGround;
    DecalManager::Create();
    gWreckClass = ClassFrom("wreck", "[GameObjectClass]\n");
    GameObjectClass* blast = ClassFrom("blast", "[GameObjectClass]\n");
    DestructionData::sCreateObjectWithOffset = PlaceWreck;
    DestructionData::sGetPointer = WreckOf;
    auto* mesh = new (false) KedoObject("piece");
    auto* record = new (true) DestructionData(nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* model = new (false) ChunkModel;
        model->SetModel(mesh);
        model->velocity = 20.0f;
        record->AddChunkModel(model);
        model->Release();
    }
    record->SetExplosionClass(blast);
    record->hasHulk = 1;
    record->hulkClass = CalcStrCRC("wreck", 0);
    KedoSeed(1);
    std::vector<GameObject*> dead;
    for (auto _ : state) {
        state.PauseTiming();
        auto* unit = new (true) GameObject(nullptr);
        unit->SetDimensions(KedoVector4(4.0f, 2.0f, 4.0f, 6.0f));
        unit->SetPosition(KedoVector3(0.0f, 1.0f, 0.0f));
        KedoUserData* copy = record->CreateClone(unit, false);
        unit->AttachUserData(copy);
        copy->Release();
        state.ResumeTiming();
        static_cast<DestructionData*>(copy)->StartDeath(unit);
        state.PauseTiming();
        dead.push_back(unit);
        if (dead.size() >= 256) {
            PhysicsManager::Get()->RemoveAll();
            ParticleManager::Destroy();
            // Each death files its explosion, wreck and debris in the scene; they go with their
            // units, or the scene's ids run out and later deaths time a refused add.
            gameVisWorld->GetSceneManager()->RemoveAll();
            gameSimWorld->GetObjectList().RemoveAll();
            gameVisWorld->SceneCleanDead();
            DecalManager::Create();
            for (GameObject* o : dead) o->Release();
            dead.clear();
        }
        state.ResumeTiming();
    }
    PhysicsManager::Get()->RemoveAll();
    gameVisWorld->GetSceneManager()->RemoveAll();
    gameSimWorld->GetObjectList().RemoveAll();
    for (GameObject* o : dead) o->Release();
    ParticleManager::Destroy();
    DecalManager::Destroy();
    record->Release();
    mesh->Release();
    DestructionDataGlobals::Release();
    ClassLoader::GetLoader()->Flush();
    DestructionData::sCreateObjectWithOffset = nullptr;
    DestructionData::sGetPointer = nullptr;
    Decal::sTerrainHeight = nullptr;
}
BENCHMARK(DeathSequence)->Unit(benchmark::kMicrosecond);

// One drawn step of 25 pieces in flight; the cluster is made anew before its pieces expire.
void ClusterStep(benchmark::State& state) {
    BenchDisc disc("cluster");
    BenchWorlds worlds(disc);
    auto* mesh = new (false) KedoObject("piece");
    auto* model = new (false) ChunkModel;
    model->SetModel(mesh);
    ChunkCluster* cluster = nullptr;
    int steps = 0;
    for (auto _ : state) {
        if (!cluster || steps == 250) {
            state.PauseTiming();
            if (cluster) cluster->Release();
            cluster = new (false) ChunkCluster;
            for (int i = 0; i < 25; ++i)
                cluster->AddChunk(KedoQuaternion(), KedoVector3(float(i), 500.0f, 0.0f),
                                  KedoVector3(float(i % 5) - 2.0f, 10.0f, float(i % 3) - 1.0f), model, 1.0f);
            steps = 0;
            state.ResumeTiming();
        }
        cluster->Render(nullptr, KedoMatrix(), 0);
        benchmark::DoNotOptimize(cluster->Update(1.0f / 60.0f));
        ++steps;
    }
    if (cluster) cluster->Release();
    model->Release();
    mesh->Release();
}
BENCHMARK(ClusterStep)->Unit(benchmark::kMicrosecond);

// A camera that hands out vertex writers and index storage, as a device's does, and draws nothing.
class BatchCamera : public KedoCamera {
public:
    BatchCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    void Lock(KedoRenderDescriptor& d, bool) override {
        d.vertexRecord.Clear();
        d.vertexRecord.writers.position3 = [](KedoRenderVertexRecord&, float x, float y, float z) {
            benchmark::DoNotOptimize(x + y + z);
        };
        indices.resize(size_t(d.indexCount));
        d.indices = indices.data();
    }
    void Unlock(KedoRenderDescriptor&) override {}
    void Render(const KedoRenderDescriptor& d) override { benchmark::DoNotOptimize(d.indices); }
    std::vector<uint16_t> indices;
};

// 200 marks of radius 6 (4 x 4 vertices each) drawn for one view.
void ScorchMarksDraw(benchmark::State& state) {
    KedoStartup::InitEngine();
    Decal::sTerrainHeight = FlatGround;
    DecalManager::Create();
    KedoSeed(3);
    for (int i = 0; i < 200; ++i)
        DecalManager::AddScorchMark(KedoVector3(float(i % 20) * 30.0f, 0.0f, float(i / 20) * 30.0f), 6.0f);
    BatchCamera camera;
    for (auto _ : state) DecalManager::Render(&camera);
    state.counters["marks"] = double(DecalManager::GetList()->GetCount());
    DecalManager::Destroy();
    Decal::sTerrainHeight = nullptr;
}
BENCHMARK(ScorchMarksDraw)->Unit(benchmark::kMicrosecond);

} // namespace
