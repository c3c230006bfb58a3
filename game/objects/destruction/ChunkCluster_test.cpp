// Debris clusters and their pieces: drawn and unseen clusters, time gathered while unseen, the
// ground contact (burst, scorch, rest or bounce, lost trail), the hit sounds by size and their
// limit, and the resting piece's last seconds.
#include "game/objects/destruction/ChunkCluster.h"

#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "game/environment/effects/Decal.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/ChunkClusterGlobals.h"
#include "game/objects/destruction/ChunkClusterObject.h"
#include "game/objects/destruction/ChunkModel.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsContacts.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A hit sound that plays until the test ends it.
class HitController : public SoundController3D {
public:
    HitController() : SoundController3D(nullptr) {}
    bool IsPlaying() override { return playing; }
    bool playing = true;
};

std::vector<float> gRanges;

class HitSample : public Sample {
public:
    using Sample::Sample;
    // Notes the range in gRanges instead of playing anything, so the size of that vector tells a
    // test how many sounds were started.
    SoundController* Play3DControlled(Sound*, bool, float range, float) override {
        gRanges.push_back(range);
        return new HitController;
    }
};

class HitEngine : public soundtest::TestEngine {
public:
    Sample* CreateSample(const char* name, bool) override {
        Sample* s = new HitSample(name);
        if (CacheSample(s)) s->AddRef();
        return s;
    }
};

// Sets the shared generator so that the next draw is r (a multiple of 2^-32).
void NextRandIs(double r) {
    // Solves next = seed * 1664525 + 1013904223 (mod 2^32) backwards for the seed, with next = r *
    // 2^32. For example r = 0.5 asks for 2147483648; r must stay below 1, or the conversion to 32
    // bits overflows.
    const uint32_t want = uint32_t(r * 4294967296.0);
    uint32_t a = 1664525u, inverse = a;
    // Newton's step for the inverse modulo 2^32: an odd number is its own inverse in the low three
    // bits, and each round doubles the correct bits (6, 12, 24, 48), so the fourth round already
    // covers all 32.
    for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
    randSeed = (want - 1013904223u) * inverse;
}

// The ground: a plane through the origin with the given normal.
KedoVector3 gNormal(0.0f, 1.0f, 0.0f);
bool PlaneGround(const KedoObject*, float x, float z, float& h, KedoVector3& n) {
    n = gNormal;
    // Solves normal dot point = 0 for the height, so the normal's length cancels, but its y must
    // not be zero. With normal (0.5, 0.8, 0), x = 1 gives -0.625.
    h = -(gNormal.x * x + gNormal.z * z) / gNormal.y;
    return true;
}

class ChunkClusterTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Start();
        gRanges.clear();
        gNormal = KedoVector3(0.0f, 1.0f, 0.0f);
        engine = new HitEngine;
        SoundEngine::sInstance = engine;
        SoundBufferManager::Create();
        engine->Finalize();
        ChunkClusterGlobals::Initialize();
        ground = new (true) GameObject(nullptr);
        gameSimWorld->terrain = ground;
        PhysicsContacts::sGround = PlaneGround;
        model = new (false) ChunkModel;
        mesh = new (false) KedoObject("piece");
        model->SetModel(mesh);
    }
    void TearDown() override {
        // The clusters go first, because their pieces still hold references on the model and the
        // hit sounds.
        for (ChunkCluster* c : clusters) c->Release();
        model->Release();
        mesh->Release();
        ChunkClusterGlobals::Release();
        ParticleManager::Destroy();
        PhysicsContacts::sGround = nullptr;
        gameSimWorld->terrain = nullptr;
        ground->Release();
        SoundEngine::Destroy();
        SoundBufferManager::Destroy();
        SoundCategory::Destroy();
        ObjectsTest::TearDown();
    }
    ChunkCluster* Cluster() {
        auto* c = new (false) ChunkCluster;
        // The list keeps the creating reference until TearDown, so a cluster that has ended can
        // still be asked about.
        clusters.push_back(c);
        return c;
    }
    // A cluster of one piece of that scale at p moving at v.
    ChunkClusterObject* Piece(const KedoVector3& p, const KedoVector3& v, float scale = 1.0f) {
        // The cluster keeps ownership of the record; a test that calls the piece's own Update
        // passes by the cluster's drawn-or-unseen handling.
        ChunkCluster* c = Cluster();
        return c->AddChunk(KedoQuaternion(), p, v, model, scale)->GetValue();
    }

    HitEngine* engine = nullptr;
    GameObject* ground = nullptr;
    ChunkModel* model = nullptr;
    KedoObject* mesh = nullptr;
    std::vector<ChunkCluster*> clusters;
};

TEST_F(ChunkClusterTest, AClusterNobodyDrawsForTenSecondsDisappears) {
    ChunkCluster* c = Cluster();
    c->AddChunk(KedoQuaternion(), {0, 100, 0}, {0, 0, 0}, model, 1.0f);
    c->AddChunk(KedoQuaternion(), {5, 100, 0}, {0, 0, 0}, model, 1.0f);
    // Made as drawn: the first update moves the pieces.
    EXPECT_TRUE(c->Update(0.5f));
    EXPECT_LT(c->GetPieces().GetFirst()->GetValue()->position.y, 100.0f);
    // Ten seconds unseen are still allowed; the next update is not.
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(c->Update(0.5f)) << i;
    // Halves add up exactly in binary, so the limit is met without rounding: nineteen unseen steps
    // make 9.5 seconds, and this one is the twentieth.
    EXPECT_FALSE(c->Update(0.5f));
    EXPECT_FALSE(c->IsLive());
    // One that is drawn every frame lives on while its pieces do.
    ChunkCluster* seen = Cluster();
    seen->AddChunk(KedoQuaternion(), {0, 1000, 0}, {0, 0, 0}, model, 1.0f);
    // Eight steps make 4 seconds, short of the flight life of 5, and the height of 1000 keeps the
    // ground out of reach.
    for (int i = 0; i < 8; ++i) {
        seen->Render(nullptr, KedoMatrix(), 0);
        ASSERT_TRUE(seen->Update(0.5f));
    }
}

TEST_F(ChunkClusterTest, AClusterSeenAgainMovesItsPiecesByAllTheTimeAtOnce) {
    ChunkCluster* c = Cluster();
    c->AddChunk(KedoQuaternion(), {0, 500, 0}, {3, 0, 0}, model, 1.0f);
    ChunkCluster* reference = Cluster();
    reference->AddChunk(KedoQuaternion(), {0, 500, 0}, {3, 0, 0}, model, 1.0f);
    EXPECT_TRUE(c->Update(0.1f));
    EXPECT_TRUE(reference->Update(0.1f));
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(c->Update(0.1f));
    EXPECT_NEAR(c->GetPendingTime(), 3.0f, 1e-4f);
    const KedoVector3 still = c->GetPieces().GetFirst()->GetValue()->position;
    EXPECT_FLOAT_EQ(still.y, reference->GetPieces().GetFirst()->GetValue()->position.y);
    c->Render(nullptr, KedoMatrix(), 0);
    // Without this the reference would count as unseen, and its next update would gather time
    // instead of moving the piece.
    reference->Render(nullptr, KedoMatrix(), 0);
    EXPECT_TRUE(c->Update(0.1f));
    // One step of 3.1 equals the 3.0 gathered plus the 0.1 of the cluster's own update; splitting
    // it into smaller steps could integrate to a different position.
    EXPECT_TRUE(reference->Update(3.1f));
    const KedoVector3 a = c->GetPieces().GetFirst()->GetValue()->position;
    const KedoVector3 b = reference->GetPieces().GetFirst()->GetValue()->position;
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_FLOAT_EQ(c->GetPendingTime(), 0.0f);
}

TEST_F(ChunkClusterTest, HitSoundsBySizeAndNoMoreThanFourAtOnce) {
    const struct {
        float scale;
        Sound* sound;
    } sizes[] = {{3.01f, ChunkClusterGlobals::mLargeHitSound},
                 {3.0f, ChunkClusterGlobals::mMediumHitSound},
                 {1.51f, ChunkClusterGlobals::mMediumHitSound},
                 {1.5f, ChunkClusterGlobals::mSmallHitSound},
                 {0.2f, ChunkClusterGlobals::mSmallHitSound}};
    for (const auto& s : sizes) {
        ASSERT_NE(s.sound, nullptr);
        EXPECT_EQ(Piece({0, 10, 0}, {0, 0, 0}, s.scale)->hitSound, s.sound) << s.scale;
    }
    model->explodeOnImpact = 0;
    // Normal speeds of 20 and less are silent; faster ones play at twice their speed as range.
    for (float speed : {10.0f, 19.9f, 25.0f, 30.0f, 40.0f, 50.0f, 60.0f, 70.0f}) {
        // Even the slowest, at 10, covers 0.01 in the step and so crosses the 0.005 to the ground.
        // Of the eight, 10 and 19.9 are silent, 25 to 50 fill the four places, and 60 and 70 find
        // none free.
        ChunkClusterObject* p = Piece({0, 0.005f, 0}, {0, -speed, 0});
        KedoSeed(1);
        p->Update(0.001f);
    }
    ASSERT_EQ(gRanges.size(), 4u);
    // Gravity adds 30 * 0.001 = 0.03 to the 25 before the contact, and twice 25.03 is 50.06.
    EXPECT_NEAR(gRanges[0], 2.0f * 25.03f, 0.01f);
    // A finished sound frees its place for the next.
    static_cast<HitController*>(ChunkClusterGlobals::mSoundControllers[0])->playing = false;
    ChunkClusterGlobals::Update(0.0f);
    Piece({0, 0.005f, 0}, {0, -80, 0})->Update(0.001f);
    EXPECT_EQ(gRanges.size(), 5u);
}

// Flat ground at height 0 for the scorch marks.
bool FlatGrid(int, int, int& steps) {
    steps = 0;
    return true;
}

TEST_F(ChunkClusterTest, ContactBurstsOrScorchesOnlyWhenTheModelExplodes) {
    Decal::sTerrainHeight = FlatGrid;
    DecalManager::Create();
    int bursts = 0, scorches = 0;
    for (unsigned char explode : {1, 0}) {
        model->explodeOnImpact = explode;
        for (unsigned int k = 1; k <= 40; ++k) {
            const unsigned int seed = k * 2654435761u;
            // Made before the seeding, because its constructor draws three numbers for the spin.
            ChunkClusterObject* p = Piece({0, 0.05f, 0}, {0, -2, 0});
            KedoSeed(seed);
            const float first = KedoRandFloat(), second = KedoRandFloat();
            // Seeding again rewinds the generator, so Update draws the same two numbers that were
            // just read.
            KedoSeed(seed);
            const int marks = DecalManager::GetList()->GetCount();
            const bool alive = p->Update(0.05f);
            const int laid = DecalManager::GetList()->GetCount() - marks;
            if (!explode) {
                EXPECT_TRUE(alive);
                EXPECT_EQ(laid, 0);
                continue;
            }
            // A burst with chance 0.2; otherwise a small scorch mark with chance 0.2.
            EXPECT_EQ(alive, !(first > 0.8f)) << seed;
            // A burst leaves a mark as well. First 0.9 ends the piece with one mark; first 0.5 and
            // second 0.9 keep it alive with one; 0.5 and 0.5 lay none.
            EXPECT_EQ(laid, first > 0.8f || second > 0.8f ? 1 : 0) << seed;
            bursts += !alive;
            scorches += alive && laid;
        }
    }
    // Guards against forty seeds that never reach a branch, which would leave the checks above
    // with nothing to prove.
    EXPECT_GT(bursts, 0);
    EXPECT_GT(scorches, 0);
    DecalManager::Destroy();
    Decal::sTerrainHeight = nullptr;
}

TEST_F(ChunkClusterTest, SteepGroundNeverRestsByChance) {
    model->explodeOnImpact = 0;
    gNormal = Normalize(KedoVector3(0.5f, 0.8f, 0.0f));
    for (unsigned int k = 1; k < 20; ++k) {
        const unsigned int seed = k * 2654435761u;
        KedoSeed(seed);
        // The seed is set before the piece is made, so its three spin draws come first and
        // Update's draws follow; the outcome must not depend on them.
        ChunkClusterObject* p = Piece({0, 0.05f, 0}, {0, -10, 0});
        p->Update(0.02f);
        EXPECT_EQ(p->resting, 0) << seed;
        EXPECT_GT(p->velocity.y, 0.0f);
    }
    // A piece barely touching it rests whatever the draws.
    ChunkClusterObject* slow = Piece({0, 0.0f, 0}, {0, 0.0f, 0});
    slow->Update(0.001f);
    EXPECT_EQ(slow->resting, 1);
    // On level ground a draw above 0.6 lets it rest.
    gNormal = KedoVector3(0.0f, 1.0f, 0.0f);
    ChunkClusterObject* level = Piece({0, 0.05f, 0}, {0, -10, 0});
    // Has to come after the piece is made, whose constructor would otherwise use up the chosen
    // draw.
    NextRandIs(0.7);
    level->Update(0.02f);
    EXPECT_EQ(level->resting, 1);
}

TEST_F(ChunkClusterTest, ARestingPieceLiesThirtySecondsAndFadesInItsLastTwo) {
    model->explodeOnImpact = 0;
    ChunkCluster* c = Cluster();
    ChunkClusterObject* p = c->AddChunk(KedoQuaternion(), {0, 0.0f, 0}, {0, 0, 0}, model, 1.0f)->GetValue();
    // Already touching the ground without speed, the piece comes to rest at once, and its life
    // changes from the flight's 5 seconds to 30.
    ASSERT_TRUE(c->Update(0.001f));
    ASSERT_EQ(p->resting, 1);
    EXPECT_FLOAT_EQ(p->life, 30.0f);
    const KedoVector3 at = p->position;
    std::vector<std::pair<const RecordingGeometry*, float>> drawn;
    auto* geometry = new (false) RecordingGeometry(&drawn);
    mesh->AttachGeometry(geometry);
    geometry->Release();
    const struct {
        float step, alpha;
    } steps[] = {{9.5f, 1.0f}, {9.5f, 1.0f}, {8.0f, 1.0f}, {1.5f, 0.75f}, {1.0f, 0.25f}};
    // Life runs 20.5, 11, 3, 1.5, 0.5. Alpha is life / 2 capped at 1, so 1.5 gives 0.75 and 0.5
    // gives 0.25.
    for (const auto& s : steps) {
        c->Render(nullptr, KedoMatrix(), 0);
        // The step reaches the piece because the cluster was drawn just before; the second Render
        // then records the new alpha.
        ASSERT_TRUE(c->Update(s.step));
        drawn.clear();
        c->Render(nullptr, KedoMatrix(), 0);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(drawn[0].second, s.alpha, 1e-4f) << p->life;
        EXPECT_FLOAT_EQ(p->position.x, at.x);
        EXPECT_FLOAT_EQ(p->position.y, at.y);
    }
    EXPECT_FLOAT_EQ(KedoCamera::mRenderColor.a, 1.0f);
    // 0.6 exceeds the remaining 0.5, and the cluster ends with its only piece.
    EXPECT_FALSE(c->Update(0.6f));
}

} // namespace
