// Destruction data: the keys of a class file, the chances tried one after another, the break-up at
// once with its explosion, debris, scorch mark, smoke and wreck, and the order of the debris draws.
#include "game/objects/destruction/DestructionData.h"

#include "engine/core/KedoRand.h"
#include "game/app/EventTrace.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/ChunkCluster.h"
#include "game/objects/destruction/ChunkClusterObject.h"
#include "game/objects/destruction/ChunkModel.h"
#include "game/objects/destruction/DestructionDataGlobals.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// How many steps of the shared generator lie between two of its states (at most 64).
int DrawsBetween(unsigned int before, unsigned int after) {
    int n = 0;
    for (unsigned int s = before; s != after && n <= 64; ++n) s = s * 1664525u + 1013904223u;
    return n;
}

// The next `count` draws a seed gives, without disturbing the generator.
std::vector<float> DrawsFrom(unsigned int seed, int count) {
    const unsigned int saved = randSeed;
    randSeed = seed;
    std::vector<float> r;
    for (int i = 0; i < count; ++i) r.push_back(KedoRandFloat());
    randSeed = saved;
    return r;
}

struct Placed {
    std::string classFile, name;
    int team, player;
};

std::vector<Placed>& Placements() {
    static std::vector<Placed> placed;
    return placed;
}

// The script API's placement, as the mission runtime registers it.
int PlaceObject(const char* classFile, const KedoObject* reference, const char* name, int team, int player) {
    Placements().push_back({classFile, name, team, player});
    GameObjectClass* cls = GameObjectClass::Find(classFile);
    if (!cls || !gameSimWorld) return 0;
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.team = team;
    desc.playerIndex = player;
    desc.seqNo = gameSimWorld->GetObjectList().TakeSequence();
    desc.position = reference->GetWorldPosition();
    GameObject* object = cls->Build(desc);
    if (!object) return 0;
    const int handle = int(object->GetSeqNo());
    object->Release();
    return handle;
}

GameObject* Pointer(int handle) {
    return gameSimWorld ? gameSimWorld->GetObjectList().FindSequence(unsigned(handle)) : nullptr;
}

class DestructionDataTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        for (const char* name : {"explosion5", "explosion10", "explosion20", "explosion50", "explosion100",
                                 "explosion200", "blast", "wreck"})
            Put(std::string(name) + ".odf", "[GameObjectClass]\nclassLabel = \"gameobject\"\ngeometryName = "
                                            "\"crate.msh\"\n");
        for (int k = 1; k <= 12; ++k) Put("piece" + std::to_string(k) + ".gcm", Demo("Meshes/crate.gcm"));
        for (const char* smoke : {"blacksmoke_small", "blacksmoke_medium", "blacksmoke_big"})
            Put(std::string(smoke) + ".pse", std::string("ParticleEmitter(\"") + smoke + "\")\n{\n}\n");
        Start();
        DestructionDataGlobals::Initialize();
        DestructionData::sCreateObjectWithOffset = PlaceObject;
        DestructionData::sGetPointer = Pointer;
        Placements().clear();
        unitClass = classtest::MakeClass("unit", "[GameObjectClass]\ngeometryName = \"crate.msh\"\n");
        ASSERT_NE(unitClass, nullptr);
    }
    void TearDown() override {
        EventTrace::SetOutput(nullptr);
        if (trace) std::fclose(trace);
        for (DestructionData* d : records) d->Release();
        for (GameObject* o : units) o->Release();
        PhysicsManager::Get()->RemoveAll();
        ParticleManager::Destroy();
        DestructionDataGlobals::Release();
        DestructionData::sCreateObjectWithOffset = nullptr;
        DestructionData::sGetPointer = nullptr;
        ObjectsTest::TearDown();
    }
    // A record read from the "[Physics]" keys of the text for a shape of that radius.
    DestructionData* Load(const std::string& keys, float size = 10.0f) {
        const std::string text = "[Physics]\n" + keys;
        KedoFile file(nullptr, "rb");
        EXPECT_TRUE(file.LoadBytesForTests(text.data(), int32_t(text.size())));
        auto* data = new (true) DestructionData(nullptr);
        data->Load(file, size);
        records.push_back(data);
        return data;
    }
    // A unit of the test class carrying a copy of the record, with its half-extents and radius.
    GameObject* Unit(const DestructionData* record, const KedoVector4& dims = {2.0f, 1.0f, 2.0f, 3.0f},
                     unsigned int seq = 0) {
        GameObject* unit = Build(unitClass, {10.0f, 0.0f, 20.0f}, 1, seq);
        unit->SetDimensions(dims);
        KedoUserData* copy = const_cast<DestructionData*>(record)->CreateClone(unit, false);
        unit->AttachUserData(copy);
        copy->Release();
        units.push_back(unit);
        return unit;
    }
    // The event lines printed while `run` ran.
    template <class Run>
    std::vector<std::string> Events(Run run) {
        trace = std::tmpfile();
        EventTrace::SetOutput(trace);
        run();
        EventTrace::SetOutput(nullptr);
        std::rewind(trace);
        std::vector<std::string> lines;
        char line[256];
        while (std::fgets(line, sizeof line, trace)) lines.emplace_back(line);
        std::fclose(trace);
        trace = nullptr;
        return lines;
    }
    // The debris cluster the manager took last.
    static const ChunkCluster* LastCluster() {
        const auto* last = PhysicsManager::Get()->GetChunkClusters().GetLast();
        return last ? last->GetValue() : nullptr;
    }

    GameObjectClass* unitClass = nullptr;
    std::vector<DestructionData*> records;
    std::vector<GameObject*> units;
    std::FILE* trace = nullptr;
};

TEST_F(DestructionDataTest, ClassKeysFillTheRecord) {
    struct Case {
        const char* keys;
        float tumble, crash, bigCrash, topple, jump, animated;
        int models;
        bool shatter;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, 0, 0, false},
        {"tumbleDeath = 50\ncrashDeath = 100\nbigCrashDeath = 5\ntoppleDeath = 25\njumpDeath = 10\n"
         "animatedDeath = 200\n",
         0.5f, 1.0f, 0.05f, 0.25f, 0.1f, 2.0f, 0, false},
        // The numbered meshes stop at the tenth, whatever the count asks for.
        {"chunkFile = \"piece\"\nchunkFileCount = 12\n", 0, 0, 0, 0, 0, 0, 10, false},
        {"chunkFile = \"piece\"\nchunkFileCount = 3\nshatter = 1\n", 0, 0, 0, 0, 0, 0, 3, true},
        // No debris at all: the chunk keys, shatter among them, are not read.
        {"chunkSize = 0\nchunkFile = \"piece\"\nshatter = 1\nchunkModel1 = \"piece1.msh\"\n", 0, 0, 0, 0, 0,
         0, 0, false},
        // Only the second model line: one model; a line naming no mesh makes none.
        {"chunkModel2 = \"piece2.msh\"\n", 0, 0, 0, 0, 0, 0, 1, false},
        {"chunkModel1 = \"nothing.msh\"\nchunkModel2 = \"piece2.msh\"\n", 0, 0, 0, 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const DestructionData* d = Load(c.keys);
        EXPECT_FLOAT_EQ(d->tumbleChance, c.tumble);
        EXPECT_FLOAT_EQ(d->crashChance, c.crash);
        EXPECT_FLOAT_EQ(d->bigCrashChance, c.bigCrash);
        EXPECT_FLOAT_EQ(d->toppleChance, c.topple);
        EXPECT_FLOAT_EQ(d->jumpChance, c.jump);
        EXPECT_FLOAT_EQ(d->animatedChance, c.animated);
        EXPECT_EQ(d->chunkModelCount, c.models);
        EXPECT_EQ(d->shatter != 0, c.shatter);
    }
}

TEST_F(DestructionDataTest, ModelLinesKeepTheirScaleForTheLinesAfterThem) {
    const DestructionData* d =
        Load("chunkModel1 = \"piece1.msh\" 2.0\nchunkModel2 = \"piece2.msh\"\n"
             "chunkModel3 = \"piece3.msh\" 0.5\nchunkOffset3 = 1 2 3\nchunkVelocity3 = 7\n"
             "chunkVelocity = 20\n",
             100.0f);
    ASSERT_EQ(d->chunkModelCount, 3);
    EXPECT_FLOAT_EQ(d->chunkModels[0]->size, 2.0f);
    EXPECT_FLOAT_EQ(d->chunkModels[1]->size, 2.0f);
    EXPECT_FLOAT_EQ(d->chunkModels[2]->size, 0.5f);
    EXPECT_FLOAT_EQ(d->chunkModels[0]->velocity, 20.0f);
    EXPECT_FLOAT_EQ(d->chunkModels[2]->velocity, 7.0f);
    EXPECT_EQ(d->chunkModels[2]->hasOffset, 1);
    EXPECT_EQ(d->chunkModels[0]->hasOffset, 0);
    // Without keys the scale and speed follow the size, within their bounds.
    const struct {
        float size, scale, velocity;
    } defaults[] = {{1.0f, 0.6f, 13.4f}, {20.0f, 1.0f, 40.0f}, {100.0f, 3.5f, 60.0f}, {0.0f, 0.6f, 12.0f}};
    for (const auto& c : defaults) {
        const DestructionData* n = Load("chunkModel1 = \"piece1.msh\"\n", c.size);
        ASSERT_EQ(n->chunkModelCount, 1);
        EXPECT_FLOAT_EQ(n->chunkModels[0]->size, c.scale) << c.size;
        EXPECT_FLOAT_EQ(n->chunkModels[0]->velocity, c.velocity) << c.size;
    }
}

TEST_F(DestructionDataTest, ExplosionAndWreckClassesByName) {
    const struct {
        const char* keys;
        float size;
        const char* explosion;
    } cases[] = {
        {"expConfig = \"blast\"\n", 10.0f, "blast"},
        // Empty, absent or naming nothing: the stock explosion, strictly above each size step.
        {"expConfig = \"\"\n", 30.0f, "explosion50"},
        {"", 5.0f, "explosion5"},
        {"", 100.0f, "explosion100"},
        {"", 100.5f, "explosion200"},
        {"expConfig = \"nowhere\"\n", 11.0f, "explosion20"},
    };
    for (const auto& c : cases) {
        const DestructionData* d = Load(c.keys, c.size);
        ASSERT_NE(d->explosionClass, nullptr) << c.keys;
        EXPECT_EQ(d->explosionClass->GetNameCRC(), CalcStrCRC(c.explosion, 0)) << c.keys << c.size;
    }
    const DestructionData* hulks =
        Load("deathHulk = \"wreck\"\nanimatedDeathHulk = \"gone\"\ndeathExplosion = "
             "\"blast\"\n");
    EXPECT_EQ(hulks->hasHulk, 1);
    EXPECT_EQ(hulks->hulkClass, CalcStrCRC("wreck", 0));
    // A wreck class that cannot be found is still named; no wreck comes of it later.
    EXPECT_EQ(hulks->hasAnimatedDeathHulk, 1);
    ASSERT_NE(hulks->animDeathExplosionClass, nullptr);
    EXPECT_EQ(hulks->animDeathExplosionClass->GetNameCRC(), CalcStrCRC("blast", 0));
}

TEST_F(DestructionDataTest, OverlongTextsAreCutToTheirBuffers) {
    const std::string longName(200, 'w');
    const DestructionData* d =
        Load("deathHulk = \"" + longName + "\"\nchunkTrailEffect = \"" + longName + "\"\nchunkFile = \"" +
             longName + "\"\nexpConfig = \"" + longName + "\"\n");
    EXPECT_EQ(d->hulkClass, CalcStrCRC(std::string(63, 'w').c_str(), 0));
    EXPECT_EQ(d->chunkModelCount, 0);
    EXPECT_EQ(d->explosionClass->GetNameCRC(), CalcStrCRC("explosion10", 0));
}

TEST_F(DestructionDataTest, EachChanceIsTriedInOrderWithOneDrawOnlyWhenAboveZero) {
    struct Case {
        const char* keys;
        float vx, vz;
        DestructionData::DeathKind kind;
        int draws;
    };
    const Case cases[] = {
        {"", 50, 0, DestructionData::kDeathNone, 0},
        {"crashDeath = 100\n", 0, 0, DestructionData::kDeathCrash, 1},
        {"animatedDeath = 100\n", 0, 0, DestructionData::kDeathAnimated, 1},
        {"jumpDeath = 150\ntoppleDeath = 100\n", 0, 0, DestructionData::kDeathTopple, 1},
        // Exactly 30 units a second horizontally cannot tumble, and takes no draw for it.
        {"tumbleDeath = 100\n", 30, 0, DestructionData::kDeathNone, 0},
        {"tumbleDeath = 100\n", 18, 24, DestructionData::kDeathNone, 0},
        {"tumbleDeath = 100\n", 30.01f, 0, DestructionData::kDeathTumble, 1},
        {"tumbleDeath = 100\ncrashDeath = 100\n", 0, -40, DestructionData::kDeathTumble, 1},
        // A chance too small to win still takes its draw before the next is tried.
        {"crashDeath = 0.0000001\nbigCrashDeath = 0.0000001\njumpDeath = 100\n", 0, 0,
         DestructionData::kDeathJump, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const DestructionData* d = Load(c.keys);
        KedoSeed(12345);
        EXPECT_EQ(d->ChooseDeath(c.vx, c.vz), c.kind);
        EXPECT_EQ(DrawsBetween(12345, randSeed), c.draws);
    }
}

TEST_F(DestructionDataTest, WithoutDeathKeysAUnitBreaksUpAtOnce) {
    const DestructionData* record =
        Load("deathHulk = \"wreck\"\nexpConfig = \"blast\"\nchunkModel1 = \"piece1.msh\"\n", 10.0f);
    GameObject* unit = Unit(record, {2.0f, 1.0f, 2.0f, 16.0f}, 7);
    const int before = PhysicsManager::Get()->GetCount();
    const int emitters = ParticleManager::GetCount();
    const auto lines = Events([&] { DestructionData::Get(unit)->StartDeath(unit); });
    // All in the same step: the unit is gone, the explosion and the wreck are built.
    EXPECT_FALSE(unit->IsLive());
    EXPECT_EQ(PhysicsManager::Get()->GetCount(), before + 2);
    ASSERT_EQ(Placements().size(), 1u);
    EXPECT_EQ(Placements()[0].classFile, "wreck");
    EXPECT_EQ(Placements()[0].team, 0);
    EXPECT_EQ(Placements()[0].player, -1);
    EXPECT_EQ(PhysicsManager::Get()->GetStandingHulks().GetCount(), 1);
    ASSERT_NE(LastCluster(), nullptr);
    EXPECT_GE(LastCluster()->GetPieces().GetCount(), 5);
    // Radius 16: small smoke, two emitters, once after the debris and once over the wreck.
    EXPECT_EQ(ParticleManager::GetCount(), emitters + 4);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "event 0 death 7 none\n");
    bool built = false;
    for (size_t i = 1; i < lines.size(); ++i) built = built || lines[i].find("build") != std::string::npos;
    EXPECT_TRUE(built);
}

TEST_F(DestructionDataTest, SmokeByTheRadiusOfTheRemains) {
    const DestructionData* record = Load("chunkSize = 0\ndeathHulk = \"wreck\"\n");
    const struct {
        float radius;
        int emitters;
    } cases[] = {{7.99f, 0}, {8.0f, 1},  {9.9f, 1},  {10.0f, 2}, {16.0f, 2},
                 {16.5f, 1}, {31.0f, 3}, {40.0f, 2}, {100.0f, 3}};
    for (const auto& c : cases) {
        GameObject* unit = Unit(record, {1.0f, 1.0f, 1.0f, c.radius});
        const int before = ParticleManager::GetCount();
        const int clusters = PhysicsManager::Get()->GetChunkClusters().GetCount();
        // "chunkSize" 0: no debris, scorch mark or smoke from the burst; the wreck still smokes.
        DestructionData::Get(unit)->CreateChunks(1.0f);
        EXPECT_EQ(ParticleManager::GetCount(), before) << c.radius;
        EXPECT_EQ(PhysicsManager::Get()->GetChunkClusters().GetCount(), clusters);
        DestructionData::Get(unit)->CreateHulk(unit);
        EXPECT_EQ(ParticleManager::GetCount(), before + c.emitters) << c.radius;
    }
}

TEST_F(DestructionDataTest, ModelsWithOffsetsMakeOnePieceEach) {
    const DestructionData* record = Load("chunkModel1 = \"piece1.msh\"\nchunkOffset1 = 1 0 0\nchunkModel2 = "
                                         "\"piece2.msh\"\nchunkOffset2 = 0 1 "
                                         "0\nchunkModel3 = \"piece3.msh\"\nchunkOffset3 = 0 0 1\n");
    // Half-extent z below 1.5: five to nine turns, of which only the first pass makes pieces.
    for (unsigned int seed : {1u, 2u, 3u, 4u}) {
        GameObject* unit = Unit(record, {1.0f, 1.0f, 1.0f, 2.0f});
        KedoSeed(seed);
        DestructionData::Get(unit)->CreateChunks(1.0f);
        ASSERT_NE(LastCluster(), nullptr);
        EXPECT_EQ(LastCluster()->GetPieces().GetCount(), 3);
    }
}

TEST_F(DestructionDataTest, DebrisDrawsComeInTheirOrder) {
    const DestructionData* record = Load("chunkModel1 = \"piece1.msh\" 1.0\nchunkVelocity = 10\n");
    const KedoVector4 dims(2.0f, 1.0f, 1.0f, 3.0f);
    GameObject* unit = Unit(record, dims);
    const unsigned int seed = 777;
    KedoSeed(seed);
    const unsigned int count = KedoRand();
    const int n = int(count % 5u) + 5;
    // After the count: the piece's point z, y, x; its direction z, y, x; speed; scale; then the three
    // spins drawn by the piece itself.
    const std::vector<float> r = DrawsFrom(count, 9);
    KedoSeed(seed);
    DestructionData::Get(unit)->CreateChunks(1.0f);
    const ChunkCluster* cluster = LastCluster();
    ASSERT_NE(cluster, nullptr);
    ASSERT_EQ(cluster->GetPieces().GetCount(), n);
    const ChunkClusterObject& first = *cluster->GetPieces().GetFirst()->GetValue();
    const KedoVector3 local(dims.x * (1.8f * r[2] - 0.9f), dims.y * (1.4f * r[1] - 0.5f),
                            dims.z * (1.8f * r[0] - 0.9f));
    const KedoVector3 p = unit->GetPosition();
    EXPECT_NEAR(first.position.x, p.x + local.x, 1e-4f);
    EXPECT_NEAR(first.position.y, p.y + local.y, 1e-4f);
    EXPECT_NEAR(first.position.z, p.z + local.z, 1e-4f);
    const KedoVector3 dir(local.x + r[5] - 0.5f, local.y + 0.8f * r[4] - 0.3f, local.z + r[3] - 0.5f);
    const KedoVector3 v = Normalize(dir) * (10.0f * (0.4f * r[6] + 0.8f));
    EXPECT_NEAR(first.velocity.x, v.x, 1e-4f);
    EXPECT_NEAR(first.velocity.y, v.y, 1e-4f);
    EXPECT_NEAR(first.velocity.z, v.z, 1e-4f);
    EXPECT_NEAR(first.scale, 0.4f * r[7] + 0.8f, 1e-6f);
    EXPECT_NEAR(first.spin.x, 5.0f * r[8], 1e-5f);
}

} // namespace
