/*
 * Checks a cloth simulation step by step: building particles, fibres and collision spheres from
 * half-edge data, refusing broken data, and then moving the particles. Most tests build a sheet,
 * wrap it in a rig, change positions, gravity or wind, and read the result back through getters.
 * Some call Update; others call its phases in order, external forces, internal forces, new
 * positions, projection, because the state between them matters: the work array holds
 * accelerations first and positions later, and the internal forces fill the queue that the
 * projection empties. Two longer tests guard the exact bits, one against a plainly written
 * projection pass and one against recorded hashes.
 */
#include "engine/scene/cloth/KedoClothPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KedoHeap.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/cloth/ClothFakes_test.h"
#include "engine/scene/objects/SceneFakes_test.h"

using namespace clothtest;

namespace {

constexpr float kDt = 1.0f / 60.0f;
// A step so short that the integration leaves every particle where it was: what moves them is then
// only the projection and the spheres.
constexpr float kInstant = 1e-30f;

// The test framework makes a new fixture for each test, so engine start-up runs again before each
// one.
class KedoClothPhysicsTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
};

// Particles with isolated fibre pairs between them (no faces): pair k joins pairs[k].
ClothSheet Pairs(const std::vector<std::array<float, 3>>& points,
                 const std::vector<std::pair<int, int>>& pairs, const std::vector<int>& pinned = {}) {
    // Half-edges 2k and 2k+1 are each other's twin and each other's next. Walking on from a fibre
    // by next and then twin therefore leads straight back to it, so projecting one pair finds no
    // neighbours to queue, even when two pairs share a particle.
    ClothSheet s;
    for (const auto& p : points) s.positions.insert(s.positions.end(), p.begin(), p.end());
    for (size_t i = 0; i < points.size(); ++i) {
        // One render vertex per particle, in the same order, with a matching uv for each.
        s.render.push_back(int(i));
        s.uvs.push_back({0.0f, 0.0f});
    }
    for (size_t k = 0; k < pairs.size(); ++k) {
        // Pair 1, for example, becomes half-edges 2 and 3: half-edge 2 holds the pair's first
        // particle and half-edge 3 the second.
        const uint16_t f = uint16_t(2 * k), t = uint16_t(2 * k + 1);
        s.edges.push_back({int16_t(pairs[k].first), t, t});
        s.edges.push_back({int16_t(pairs[k].second), f, f});
    }
    s.fixed = pinned;
    return s;
}

KedoVector3 At(const KedoClothGeometry& cloth, int i) {
    const KedoVector4& p = cloth.GetPositions()[i];
    return KedoVector3(p.x, p.y, p.z);
}

// Looks at x, y and z of the first n particles' positions, velocities and normals; w is left out.
// The caller must pass an n no larger than the particle count.
bool AllFinite(const KedoClothGeometry& cloth, int n) {
    for (int i = 0; i < n; ++i)
        for (const KedoVector4* a : {cloth.GetPositions(), cloth.GetVelocities(), cloth.GetNormals()})
            if (!std::isfinite(a[i].x) || !std::isfinite(a[i].y) || !std::isfinite(a[i].z)) return false;
    return true;
}

} // namespace

TEST_F(KedoClothPhysicsTest, ConstructionBuildsFibresSharesAndSpheres) {
    // 0 and 1 free, 2 and 3 pinned.
    ClothSheet sheet = Pairs({{0, 0, 0}, {3, 4, 0}, {0, 0, 1}, {0, 0, 3}}, {{0, 1}, {0, 2}, {2, 3}}, {2, 3});
    sheet.AddSphere(7, 1.5f, 1, 2, 3);
    const KedoClothData data = sheet.Data();
    // The physics is created by hand here instead of through a rig, so the test has to release it
    // itself at the end.
    KedoClothPhysics* physics =
        new (false) KedoClothPhysics(KedoGeometryData{KEDO_MODEL_CLOTH, 0, nullptr, &data, nullptr});
    ASSERT_EQ(physics->GetParticleCount(), 4);
    // The generation is the ceiling for a fibre's visit count. It starts at 32 while the visits
    // start at 0, and each projection pass raises it by another 32.
    EXPECT_EQ(physics->GetGeneration(), 32u);
    EXPECT_EQ(physics->GetFrameStamp(), 0);
    // One slot for each of the six half-edges of the three pairs. A fibre pair uses a single
    // entry, and the queue starts empty.
    EXPECT_EQ(physics->GetQueue().GetCapacity(), 6);
    EXPECT_EQ(physics->GetQueue().GetCount(), 0);
    // Entry 0 is not a fibre but the sentinel of the heap; real entries start at index 1 and their
    // keys must stay below this value.
    EXPECT_EQ(physics->GetQueue().GetEntry(0).key, 128.0f);
    // An inverse mass of 0 marks a pinned particle, which neither forces nor projection can move.
    const float masses[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(physics->GetInverseMasses()[i], masses[i]) << i;
        EXPECT_EQ(physics->GetTouchStamps()[i], 0) << i;
        EXPECT_EQ(physics->GetRestPositions()[i].w, 0.0f) << i;
    }

    // The first rest length is the distance from (0, 0, 0) to (3, 4, 0), which is 5. The shares
    // agree with an end's own inverse mass over the sum of both: 1 / (1 + 1) = 0.5 when both are
    // free, 1 / (1 + 0) = 1 beside a pinned end.
    struct Pair {
        uint32_t a, b;
        float rest, shareA, shareB;
    } pairs[] = {
        {0, 1, 5.0f, 0.5f, 0.5f}, // both free: each end takes half
        {0, 2, 1.0f, 1.0f, 0.0f}, // the pinned end never moves
        {2, 3, 2.0f, 0.0f, 0.0f}, // both pinned: 0/0 taken as 0
    };
    ASSERT_EQ(physics->GetFiberCount(), 6);
    const KedoClothPhysics::FabricFiber* fibres = physics->GetFibers();
    for (int k = 0; k < 3; ++k) {
        const KedoClothPhysics::FabricFiber& f = fibres[2 * k];
        const KedoClothPhysics::FabricFiber& t = fibres[2 * k + 1];
        EXPECT_EQ(f.particle, pairs[k].a) << k;
        EXPECT_EQ(t.particle, pairs[k].b) << k;
        // The data names twin and next by index; construction turns them into pointers into the
        // fibre array itself, hence the comparison of addresses.
        EXPECT_EQ(f.twin, &t) << k;
        EXPECT_EQ(t.twin, &f) << k;
        EXPECT_EQ(f.next, &t) << k;
        EXPECT_FLOAT_EQ(f.restLength, pairs[k].rest) << k;
        EXPECT_EQ(t.restLength, f.restLength) << k;
        // A fibre may stretch by two per cent before the projection acts: a rest length of 5
        // allows 5.1.
        EXPECT_EQ(f.maxLength, 1.02f * f.restLength) << k;
        EXPECT_EQ(t.maxLength, f.maxLength) << k;
        EXPECT_EQ(f.share, pairs[k].shareA) << k;
        EXPECT_EQ(t.share, pairs[k].shareB) << k;
        EXPECT_EQ(f.visits, 0u);
        EXPECT_EQ(f.queued, 0u);
    }

    ASSERT_EQ(physics->GetSphereCount(), 1);
    // The source spheres keep the centres as given in the bone's frame; the work spheres receive
    // them in the cloth's frame at each update. Until the first update both hold the same values.
    for (const KedoClothPhysics::CollisionStruct* s :
         {physics->GetSourceSpheres(), physics->GetWorkSpheres()}) {
        EXPECT_EQ(s->objectIndex, 7u);
        EXPECT_EQ(s->radius, 1.5f);
        EXPECT_EQ(s->radiusSquared, 2.25f);
        EXPECT_EQ(s->centre.x, 1.0f);
        EXPECT_EQ(s->centre.y, 2.0f);
        EXPECT_EQ(s->centre.z, 3.0f);
        EXPECT_EQ(s->centre.w, 1.0f);
    }
    physics->Release();
}

TEST_F(KedoClothPhysicsTest, FindFaultRefusesDataThatCannotBeSteppedSafely) {
    // The untouched sheet has to be accepted first; otherwise a refusal below would prove nothing
    // about the one thing each case spoils. It has nine particles, so index 9 is the first one
    // past the cloth.
    const ClothSheet good = MakeSheet(3, 3, 1.0f);
    ASSERT_EQ(KedoClothPhysics::FindFault(good.Data()), nullptr);
    struct Case {
        const char* what;
        void (*spoil)(ClothSheet&);
    } cases[] = {
        {"odd half-edge count", [](ClothSheet& s) { s.edges.pop_back(); }},
        {"twin not the pair partner", [](ClothSheet& s) { s.edges[0].twin = 3; }},
        {"two half-edges with one next", [](ClothSheet& s) { s.edges[0].next = s.edges[2].next; }},
        {"fibre from a particle to itself", [](ClothSheet& s) { s.edges[1].particle = s.edges[0].particle; }},
        {"half-edge particle past the cloth", [](ClothSheet& s) { s.edges[2].particle = 9; }},
        {"negative half-edge particle", [](ClothSheet& s) { s.edges[2].particle = -1; }},
        {"next past the half-edges", [](ClothSheet& s) { s.edges[0].next = uint16_t(s.edges.size()); }},
        {"pinned index past the cloth", [](ClothSheet& s) { s.fixed = {9}; }},
        {"triangle index past the cloth", [](ClothSheet& s) { s.triangles[4] = 9; }},
        {"render index past the cloth", [](ClothSheet& s) { s.render[0] = -2; }},
        {"position not finite", [](ClothSheet& s) { s.positions[4] = std::nanf(""); }},
        {"negative sphere radius", [](ClothSheet& s) { s.AddSphere(0, -1.0f, 0, 0, 0); }},
        {"sphere radius not finite", [](ClothSheet& s) { s.AddSphere(0, INFINITY, 0, 0, 0); }},
        {"sphere centre not finite", [](ClothSheet& s) { s.AddSphere(0, 1.0f, 0, std::nanf(""), 0); }},
    };
    for (const Case& c : cases) {
        // Each case spoils a new copy, so faults do not add up from case to case.
        ClothSheet bad = good;
        c.spoil(bad);
        EXPECT_NE(KedoClothPhysics::FindFault(bad.Data()), nullptr) << c.what;
    }
    // A negative count cannot come from the sheet's vectors, so it is written straight into the
    // data that points at them.
    KedoClothData negative = good.Data();
    negative.fixedCount = -1;
    EXPECT_NE(KedoClothPhysics::FindFault(negative), nullptr);
}

TEST_F(KedoClothPhysicsTest, FaultyDataGivesAnEmptyCloth) {
    ClothSheet bad = MakeSheet(3, 3, 1.0f);
    // With two half-edges sharing one next, the links are no longer a permutation, and a walk
    // around a particle that ends on meeting its start again might never end.
    bad.edges[0].next = bad.edges[2].next;
    const KedoClothData data = bad.Data();
    // Capturing has to begin before the constructor runs, since the constructor prints the
    // message.
    testing::internal::CaptureStderr();
    KedoClothPhysics* physics =
        new (false) KedoClothPhysics(KedoGeometryData{KEDO_MODEL_CLOTH, 0, nullptr, &data, nullptr});
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("the cloth is left empty"), std::string::npos) << messages;
    // The object still exists after a refusal, but with every count at zero, so loops over its
    // particles and fibres do nothing.
    EXPECT_EQ(physics->GetParticleCount(), 0);
    EXPECT_EQ(physics->GetFiberCount(), 0);
    EXPECT_EQ(physics->GetRenderIndexCount(), 0);
    physics->Release();
}

TEST_F(KedoClothPhysicsTest, AClothAtRestFallsOneStepUnderGravity) {
    ClothRig rig(MakeSheet(2, 2, 1.0f));
    FakeCamera camera;
    rig.Physics().Update(&camera, *rig.cloth, identityMatrix, kDt);
    // Every fibre stays at its rest length, so only gravity acts: down by g dt^2 / 2, leaving with g dt / 2.
    for (int i = 0; i < 4; ++i) {
        const KedoVector4& rest = rig.Physics().GetRestPositions()[i];
        EXPECT_EQ(At(*rig.cloth, i).x, rest.x) << i;
        // The step gives a speed of -9.8 / 120, about -0.0817, and moving at that speed for 1/60
        // gives about -0.00136.
        EXPECT_FLOAT_EQ(At(*rig.cloth, i).y, float(-9.8 * (1.0 / 60) * (1.0 / 60) / 2)) << i;
        EXPECT_FLOAT_EQ(rig.cloth->GetVelocities()[i].y, float(-9.8 / 120)) << i;
        EXPECT_EQ(rig.cloth->GetVelocities()[i].x, 0.0f) << i;
    }
}

TEST_F(KedoClothPhysicsTest, ProjectionLeavesAFibreAtItsMaximumLength) {
    struct Case {
        const char* what;
        std::vector<int> pinned;
        float expectA, expectB; // x of the two ends after the step
    } cases[] = {
        {"both free: each end takes half the excess", {}, 0.49f, 1.51f},
        {"one end pinned: the free end takes all of it", {0}, 0.0f, 1.02f},
    };
    for (const Case& c : cases) {
        // The fibre is 2 long and may be 1.02, an excess of 0.98. With both ends free each moves
        // 0.49, to 0.49 and 2 - 0.49 = 1.51; with end 0 pinned the other moves the whole 0.98, to
        // 1.02.
        ClothSheet sheet = Pairs({{0, 0, 0}, {1, 0, 0}}, {{0, 1}}, c.pinned);
        ClothRig rig(sheet);
        rig.Physics().mGravity = KedoVector4(0.0f, 0.0f, 0.0f, 1.0f);
        // The stretch has to come after construction, which takes the rest length 1 from the
        // sheet. Stretching the sheet beforehand would only give a longer fibre at rest.
        rig.cloth->GetPositions()[1].x = 2.0f;
        FakeCamera camera;
        rig.Physics().Update(&camera, *rig.cloth, identityMatrix, kInstant);
        EXPECT_FLOAT_EQ(At(*rig.cloth, 0).x, c.expectA) << c.what;
        EXPECT_FLOAT_EQ(At(*rig.cloth, 1).x, c.expectB) << c.what;
        EXPECT_FLOAT_EQ(At(*rig.cloth, 1).x - At(*rig.cloth, 0).x, 1.02f) << c.what;
        // A finished pass leaves the queue empty and the flags down, so the next step can queue
        // the fibre again.
        EXPECT_EQ(rig.Physics().GetQueue().GetCount(), 0) << c.what;
        EXPECT_EQ(rig.Physics().GetFibers()[0].queued, 0u) << c.what;
    }
}

TEST_F(KedoClothPhysicsTest, SpheresPushFreeParticlesToTheirSurface) {
    // The sphere sits at the origin with radius 2. The diagonal start (0.6, 0.8, 0) has length 1
    // and is scaled by 2 / 1 to (1.2, 1.6, 0). At the centre there is no direction to scale, so
    // the particle goes straight up by the radius.
    struct Case {
        const char* what;
        KedoVector3 start;
        bool pinned;
        KedoVector3 expect;
        bool touched;
    } cases[] = {
        {"inside along x", {1, 0, 0}, false, {2, 0, 0}, true},
        {"inside along -z", {0, 0, -1}, false, {0, 0, -2}, true},
        {"inside along a diagonal", {0.6f, 0.8f, 0}, false, {1.2f, 1.6f, 0}, true},
        {"at the centre: out upwards", {0, 0, 0}, false, {0, 2, 0}, true},
        {"outside", {3, 0, 0}, false, {3, 0, 0}, false},
        {"pinned inside stays", {1, 0, 0}, true, {1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        ClothSheet sheet = Pairs({{c.start.x, c.start.y, c.start.z}}, {},
                                 c.pinned ? std::vector<int>{0} : std::vector<int>{});
        sheet.AddSphere(2, 2.0f, 0, 0, 0);
        ClothRig rig(sheet);
        ASSERT_TRUE(rig.remapped);
        rig.Physics().mGravity = KedoVector4(0.0f, 0.0f, 0.0f, 1.0f);
        FakeCamera camera;
        rig.Physics().Update(&camera, *rig.cloth, identityMatrix, kInstant);
        EXPECT_FLOAT_EQ(At(*rig.cloth, 0).x, c.expect.x) << c.what;
        EXPECT_FLOAT_EQ(At(*rig.cloth, 0).y, c.expect.y) << c.what;
        EXPECT_FLOAT_EQ(At(*rig.cloth, 0).z, c.expect.z) << c.what;
        // Touch stamps start at 0 and the first update sets the frame stamp to 1, so the two are
        // equal only for a particle that a sphere moved in this step.
        EXPECT_EQ(rig.Physics().GetTouchStamps()[0] == rig.Physics().GetFrameStamp(), c.touched) << c.what;
    }
}

TEST_F(KedoClothPhysicsTest, SpheresFollowTheirBoneIntoTheClothFrame) {
    ClothSheet sheet = Pairs({{5, 1, 0}}, {});
    sheet.AddSphere(2, 2.0f, 1, 0, 0); // centre (1, 0, 0) in the bone's frame
    ClothRig rig(sheet);
    rig.Physics().mGravity = KedoVector4(0.0f, 0.0f, 0.0f, 1.0f);
    // The bone is drawn at (4, 0, 0): the sphere's world centre is (5, 0, 0). The cloth is drawn at
    // (0, 0, 0) turned a quarter about z (local x along world y): the centre is (0, -5, 0) locally.
    KedoMatrix boneWorld;
    boneWorld.position = KedoVector4(4.0f, 0.0f, 0.0f, 1.0f);
    // Drawing the bone is what records its world matrix; the update then reads it to place the
    // sphere, so this call has to come first.
    rig.copyBone->GetGeometry()->Render(rig.copyBone, nullptr, boneWorld, 0);
    KedoMatrix clothWorld;
    // A world point becomes local by its dot products with the axes: (5, 0, 0) gives 0 along right
    // and -5 along up.
    clothWorld.right = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
    clothWorld.up = KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f);
    // Particle positions are in the cloth's own frame, so the start is given relative to the local
    // centre (0, -5, 0), one unit above it and inside the radius of 2.
    rig.cloth->GetPositions()[0] = KedoVector4(0.0f, -4.0f, 0.0f, 1.0f);
    FakeCamera camera;
    rig.Physics().Update(&camera, *rig.cloth, clothWorld, kInstant);
    const KedoVector4& centre = rig.Physics().GetWorkSpheres()[0].centre;
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, -5.0f);
    EXPECT_FLOAT_EQ(centre.z, 0.0f);
    EXPECT_FLOAT_EQ(At(*rig.cloth, 0).y, -3.0f); // pushed from 1 to 2 units above the centre
}

TEST_F(KedoClothPhysicsTest, ExternalForcesFromGravityWindAndMotion) {
    // The expected values follow from the speed of the cloth, taken five times and limited to 20,
    // then four times the part along the normal. Moving 0.01 in 1/60 is a speed of 0.6, which
    // gives 3 and an acceleration of 12 against the motion. Wind enters without the factor five: 2
    // against the normal gives 8.
    struct Case {
        const char* what;
        KedoVector3 move;   // world translation of this step (the last was the origin)
        KedoVector3 wind;   // world wind
        bool turned;        // the cloth's x axis along world y
        KedoVector3 expect; // acceleration of a free particle, normal (0, 1, 0)
    } cases[] = {
        {"gravity alone", {0, 0, 0}, {0, 0, 0}, false, {0, -9.8f, 0}},
        {"one unit in a step: 300, limited to 20", {0, 1, 0}, {0, 0, 0}, false, {0, -9.8f - 80.0f, 0}},
        {"a hundredth of a unit: 3", {0, 0.01f, 0}, {0, 0, 0}, false, {0, -9.8f - 12.0f, 0}},
        {"sideways motion blows along the sheet", {1, 0, 0}, {0, 0, 0}, false, {0, -9.8f, 0}},
        {"wind against the normal", {0, 0, 0}, {0, -2, 0}, false, {0, -9.8f - 8.0f, 0}},
        {"gravity in a turned frame", {0, 0, 0}, {0, 0, 0}, true, {-9.8f, 0, 0}},
    };
    for (const Case& c : cases) {
        ClothSheet sheet = MakeSheet(2, 2, 1.0f);
        sheet.fixed = {3};
        // A new rig for each case puts the remembered last position back at the origin, so the
        // case's move is the whole motion of this step.
        ClothRig rig(sheet);
        rig.cloth->mWind = KedoVector4(c.wind, 1.0f);
        KedoMatrix world;
        if (c.turned) {
            world.right = KedoVector4(0.0f, 1.0f, 0.0f, 0.0f);
            world.up = KedoVector4(-1.0f, 0.0f, 0.0f, 0.0f);
        }
        world.position = KedoVector4(c.move, 1.0f);
        // The last argument is the inverse of the time step, which turns the move of one step into
        // a speed.
        rig.Physics().ApplyExternalForces(*rig.cloth, world, 60.0f);
        // At this point the work array holds accelerations; ComputeParticlesPositions later
        // replaces them with positions.
        const KedoVector4& a = rig.Physics().GetWorkPositions()[0];
        EXPECT_NEAR(a.x, c.expect.x, 1e-4f) << c.what;
        EXPECT_NEAR(a.y, c.expect.y, 1e-4f) << c.what;
        EXPECT_NEAR(a.z, c.expect.z, 1e-4f) << c.what;
        const KedoVector4& pinned = rig.Physics().GetWorkPositions()[3];
        EXPECT_EQ(pinned.x + pinned.y + pinned.z, 0.0f) << c.what;
    }
}

TEST_F(KedoClothPhysicsTest, WithoutSpheresNoParticleIsEverTouched) {
    ClothRig rig(MakeSheet(3, 3, 1.0f));
    FakeCamera camera;
    // The frame stamp has eight bits, so 256 steps take it up to 255 and then back to 0, the value
    // the touch stamps hold from the start.
    for (int step = 1; step <= 256; ++step) {
        rig.Physics().Update(&camera, *rig.cloth, identityMatrix, kDt);
        EXPECT_EQ(rig.Physics().GetFrameStamp(), uint8_t(step)) << step;
    }
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rig.Physics().GetTouchStamps()[i], 0) << i;
    EXPECT_TRUE(AllFinite(*rig.cloth, 9));
}

TEST_F(KedoClothPhysicsTest, StretchKeysStayBelowTheSentinel) {
    ClothRig rig(Pairs({{0, 0, 0}, {1, 0, 0}}, {{0, 1}}));
    // The excess is 200 - 1.02 = 198.98, well above the sentinel's 128, so the key has to be
    // limited before it enters the queue.
    rig.cloth->GetPositions()[1].x = 200.0f;
    rig.Physics().ApplyExternalForces(*rig.cloth, identityMatrix, 60.0f);
    rig.Physics().ApplyInternalForces(*rig.cloth);
    ASSERT_EQ(rig.Physics().GetQueue().GetCount(), 1);
    EXPECT_LT(rig.Physics().GetQueue().GetEntry(1).key, KedoClothPhysics::kSentinelKey);
    // The pair shares one queue entry, but both half-edges carry the flag, so the fibre is
    // recognised as queued from either end.
    EXPECT_EQ(rig.Physics().GetFibers()[0].queued, 1u);
    EXPECT_EQ(rig.Physics().GetFibers()[1].queued, 1u);
    rig.Physics().ComputeParticlesPositions(*rig.cloth, identityMatrix, kDt);
    rig.Physics().SolveElasticContrains(*rig.cloth, 60.0f);
    EXPECT_EQ(rig.Physics().GetQueue().GetCount(), 0);
    // The ends lie some 70 units from the origin by now: the length holds to their precision.
    EXPECT_NEAR(At(*rig.cloth, 1).x - At(*rig.cloth, 0).x, 1.02f, 1e-4f);
    EXPECT_TRUE(AllFinite(*rig.cloth, 2));
}

TEST_F(KedoClothPhysicsTest, CoincidentParticlesStayFinite) {
    {
        // Two particles that rest on one point: the spring has no length to divide by.
        ClothRig rig(Pairs({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1}, {1, 2}}));
        FakeCamera camera;
        for (int step = 0; step < 10; ++step) rig.Physics().Update(&camera, *rig.cloth, identityMatrix, kDt);
        EXPECT_TRUE(AllFinite(*rig.cloth, 3));
    }
    {
        // A stretched fibre whose two ends a sphere pushes onto the same point before it is projected.
        ClothSheet sheet = Pairs({{0.5f, 0, 0}, {0.6f, 0, 0}}, {{0, 1}});
        sheet.AddSphere(2, 2.0f, 0, 0, 0);
        ClothRig rig(sheet);
        rig.Physics().mGravity = KedoVector4(0.0f, 0.0f, 0.0f, 1.0f);
        rig.cloth->GetPositions()[1].x = 1.0f;
        FakeCamera camera;
        rig.Physics().Update(&camera, *rig.cloth, identityMatrix, kInstant);
        EXPECT_EQ(At(*rig.cloth, 0).x, 2.0f);
        EXPECT_EQ(At(*rig.cloth, 1).x, 2.0f);
        EXPECT_TRUE(AllFinite(*rig.cloth, 2));
    }
}

TEST_F(KedoClothPhysicsTest, AHeavilyStretchedSheetStillFinishesItsStep) {
    // The sheet lies flat in x and z, so multiplying both by three triples every fibre: a side of
    // 0.1 becomes 0.3, far above its maximum of 0.102.
    ClothRig rig(MakeSheet(10, 10, 0.1f));
    for (int i = 0; i < 100; ++i) {
        KedoVector4& p = rig.cloth->GetPositions()[i];
        p = KedoVector4(p.x * 3.0f, p.y, p.z * 3.0f, p.w);
    }
    rig.Physics().ApplyExternalForces(*rig.cloth, identityMatrix, 60.0f);
    rig.Physics().ApplyInternalForces(*rig.cloth);
    // Every fibre is overstretched, but the queue keeps one entry free.
    EXPECT_EQ(rig.Physics().GetQueue().GetCount(), rig.Physics().GetFiberCount() / 2);
    EXPECT_LE(rig.Physics().GetQueue().GetCount(), rig.Physics().GetQueue().GetCapacity() - 1);
    rig.Physics().ComputeParticlesPositions(*rig.cloth, identityMatrix, kDt);
    rig.Physics().SolveElasticContrains(*rig.cloth, 60.0f);
    // The queue must be empty and the flags down even when the projection gives up early. A flag
    // left up would make later passes skip that fibre as already waiting.
    EXPECT_EQ(rig.Physics().GetQueue().GetCount(), 0);
    for (int i = 0; i < rig.Physics().GetFiberCount(); ++i)
        EXPECT_EQ(rig.Physics().GetFibers()[i].queued, 0u) << i;
    EXPECT_TRUE(AllFinite(*rig.cloth, 100));
}

TEST_F(KedoClothPhysicsTest, NormalsAreUnitAndDegenerateTrianglesGiveZero) {
    ClothSheet sheet = MakeSheet(2, 2, 1.0f);
    ClothRig rig(sheet);
    // The normals are already there once the rig is built, before any step has run.
    for (int i = 0; i < 4; ++i) {
        const KedoVector4& n = rig.cloth->GetNormals()[i];
        EXPECT_NEAR(n.y, 1.0f, 1e-6f) << i;
        EXPECT_EQ(n.w, 1.0f) << i;
    }
    // With all corners on one point the triangles have no area, and their cross products are zero.
    // The normal must then come out as 0, not as the NaN of a division by zero length.
    for (int i = 0; i < 4; ++i) rig.cloth->GetPositions()[i] = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    rig.Physics().ComputeNormals(*rig.cloth);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.cloth->GetNormals()[i].y, 0.0f) << i;
}

// The squared-length threshold answers the requeue test, sqrt(d2) - maxLength > kRequeueExcess,
// exactly: it passes, and the float just below it fails.
TEST_F(KedoClothPhysicsTest, RequeueThresholdsAreExact) {
    auto passes = [](float d2, float maxLength) {
        const float excess = std::sqrt(d2) - maxLength;
        return excess > KedoClothPhysics::kRequeueExcess;
    };
    // The values include both extremes. For 1e30 no finite squared length is enough, since the
    // root of the largest float is about 1.8e19, so the threshold is infinity. For -1 even a
    // squared length of 0 passes, because 0 + 1 is above the excess.
    const float lengths[] = {0.0f,         0.255f, 0.25f * 1.02f, 1.0f,  3e-5f,
                             0.5f * 1.02f, 7.3f,   1e30f,         -1.0f, -0.01f};
    for (float m : lengths) {
        const float t = KedoClothPhysics::RequeueLengthSquared(m);
        ASSERT_FALSE(std::isnan(t)) << m;
        EXPECT_TRUE(passes(t, m)) << m;
        // At a threshold of 0 there is no smaller squared length to try.
        if (t > 0.0f) {
            EXPECT_FALSE(passes(std::nextafter(t, 0.0f), m)) << m;
        }
        EXPECT_TRUE(passes(std::nextafter(t, INFINITY), m)) << m;
    }
    // A root never exceeds an infinite maximum; a NaN threshold fails every comparison.
    for (float m : {INFINITY, NAN}) {
        const float t = KedoClothPhysics::RequeueLengthSquared(m);
        EXPECT_TRUE(std::isnan(t)) << m;
        // Infinity minus infinity is NaN, which is greater than nothing, so even an infinite
        // length does not pass.
        EXPECT_FALSE(passes(INFINITY, m)) << m;
    }
}

TEST_F(KedoClothPhysicsTest, RestorePositionKeepsVelocities) {
    ClothRig rig(MakeSheet(2, 2, 1.0f));
    rig.cloth->GetPositions()[2] = KedoVector4(7.0f, 7.0f, 7.0f, 1.0f);
    rig.cloth->GetVelocities()[2] = KedoVector4(1.0f, 2.0f, 3.0f, 1.0f);
    rig.Physics().RestorePosition(*rig.cloth);
    // Compares all four components by their bits, so w has to come from the rest position too.
    EXPECT_EQ(
        std::memcmp(&rig.cloth->GetPositions()[2], &rig.Physics().GetRestPositions()[2], sizeof(KedoVector4)),
        0);
    EXPECT_EQ(rig.cloth->GetVelocities()[2].y, 2.0f);
}

namespace {

using Fibre = KedoClothPhysics::FabricFiber;

// The projection pass written out plainly over a copy of the physics' state: fibres reached through
// their twin and next pointers, every length through its square root, the queue an engine heap.
struct PlainProjection {
    std::vector<Fibre> fibres;
    KedoHeap<Fibre*, float> queue;
    uint32_t generation;
    std::vector<KedoVector4> P;
    // Spheres and inverse masses are read from the live object during Solve, so the physics must
    // outlive this copy. Everything that the projection changes is copied instead.
    const KedoClothPhysics& physics;

    // Takes its copy at the moment of the call, so it has to be built after the new positions are
    // computed and before the real projection runs, which empties the queue and moves the
    // particles.
    explicit PlainProjection(const KedoClothPhysics& c)
        : fibres(c.GetFibers(), c.GetFibers() + c.GetFiberCount()), queue(c.GetFiberCount(), 128.0f),
          generation(c.GetGeneration()), P(c.GetWorkPositions(), c.GetWorkPositions() + c.GetParticleCount()),
          physics(c) {
        const Fibre* base = c.GetFibers();
        // The copied pointers still point into the physics' own array; their distance from its
        // start is the index of the matching fibre here. The vector must not grow afterwards, and
        // a copy of this struct would still point into the first one.
        for (Fibre& f : fibres) {
            f.twin = &fibres[size_t(f.twin - base)];
            f.next = &fibres[size_t(f.next - base)];
        }
        const auto& q = c.GetQueue();
        // Dummy entries bring the heap to the right size, then each slot is overwritten in place.
        // Pushing the real keys could arrange equal ones differently, and the order in which ties
        // are projected changes the resulting bits.
        for (int i = 1; i <= q.GetCount(); ++i) queue.Push(nullptr, 0.0f);
        for (int i = 1; i <= q.GetCount(); ++i)
            queue.GetEntry(i) = {q.GetEntry(i).key, &fibres[q.GetEntry(i).value]};
    }

    void Queue(Fibre* f, float excess) {
        // One slot stays free. When the queue is full the entry at the top makes room, and its
        // flags go down so that the dropped fibre can be queued again later.
        if (queue.GetCount() >= queue.GetCapacity() - 1) {
            Fibre* dropped = queue.GetTop().value;
            dropped->queued = 0;
            dropped->twin->queued = 0;
            queue.Pop();
        }
        f->queued = 1;
        f->twin->queued = 1;
        // The largest float below 128 caps the key, so that it never reaches the sentinel's value.
        const float below = std::nextafter(128.0f, 0.0f);
        queue.Push(f, excess < below ? excess : below);
        f->visits = f->visits + 1;
        // Once a fibre has used up its visits, all fibres on the walk by twin and next are marked
        // as used up too, which stops them from being queued again in this pass. The entry just
        // pushed is still projected.
        if (f->visits >= generation) {
            Fibre* g = f;
            do {
                g->visits = generation;
                g = g->twin->next;
            } while (g != f);
        }
    }

    // Spheres act one after another, each on the position the previous one left, so their order is
    // part of the result.
    void PushOut(KedoVector4& p) const {
        for (int i = 0; i < physics.GetSphereCount(); ++i) {
            const KedoClothPhysics::CollisionStruct& s = physics.GetWorkSpheres()[i];
            const KedoVector3 d = p - s.centre;
            const float d2 = DotProduct(d, d);
            // A particle exactly on the surface stays where it is, and so does one whose distance
            // is NaN.
            if (!(d2 < s.radiusSquared)) continue;
            const float length = std::sqrt(d2);
            p = length > 0.0f ? KedoVector4(s.centre + d * (s.radius / length), 1.0f)
                              : KedoVector4(s.centre.x, s.centre.y + s.radius, s.centre.z, 1.0f);
        }
    }

    static float Length(const KedoVector3& d) { return std::sqrt(DotProduct(d, d)); }

    void Solve() {
        // Raising the ceiling first gives fibres that were used up in the last pass 32 new visits.
        generation += 32;
        int projections = 0;
        const float* masses = physics.GetInverseMasses();
        while (queue.GetCount() > 0) {
            Fibre* f = queue.GetTop().value;
            Fibre* t = f->twin;
            // The flags go down before the fibre is projected, so a neighbour projected later in
            // this pass can queue it again.
            f->queued = 0;
            t->queued = 0;
            queue.Pop();
            ++projections;
            const uint32_t a = f->particle, b = t->particle;
            const KedoVector3 d = P[b] - P[a];
            const float length = Length(d);
            if (length > 0.0f) {
                // For length 2 and maximum 1.02 the factor is 0.49; times a share of 0.5 and the
                // difference 2, each end moves 0.49. If neighbours have meanwhile made the fibre
                // shorter than its maximum, the factor is negative and the ends move apart to that
                // same length.
                const float s = 1.0f - f->maxLength / length;
                P[a] = P[a] + d * (s * f->share);
                P[b] = P[b] - d * (s * t->share);
            }
            // The projection may have moved an end into a sphere, so free ends are pushed out
            // again before the neighbours are measured. Pinned ends have inverse mass 0 and are
            // left alone.
            if (masses[a] > 0.0f) PushOut(P[a]);
            if (masses[b] > 0.0f) PushOut(P[b]);
            for (Fibre* start : {f, t}) {
                // Visits the neighbours at each end, whose lengths have just changed. The starting
                // fibre is not measured again, and the walk ends because next is a permutation and
                // so leads back to it.
                for (Fibre* g = start->next->twin; g != start; g = g->next->twin) {
                    if (g->queued || g->visits >= generation) continue;
                    const float excess = Length(P[g->twin->particle] - P[g->particle]) - g->maxLength;
                    if (excess > 0.01f) Queue(g, excess);
                }
            }
            // The budget is one projection per half-edge; the first one beyond it throws away all
            // waiting entries. The outer loop then ends, and some fibres may stay longer than
            // their maximum.
            if (projections > int(fibres.size())) {
                while (queue.GetCount() > 0) {
                    Fibre* e = queue.GetTop().value;
                    e->queued = 0;
                    e->twin->queued = 0;
                    queue.Pop();
                }
            }
        }
    }
};

// Compares bytes, not values, so 0 and -0 count as different and identical NaNs as equal.
bool SameBits(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

} // namespace

TEST_F(KedoClothPhysicsTest, ProjectionPassMatchesThePlainRuleStepByStep) {
    // A sheet hanging from two corners over a sphere, where every step queues and projects many
    // fibres with ties among mirrored ones; then the same sheet stretched to three times its size,
    // where the budget runs out and a full queue drops entries; then scaled up; then with `next`
    // links that are a permutation but do not follow the faces, so that the fibres met on a walk
    // around a particle end at different particles.
    struct Setup {
        const char* what;
        float stretch;
        float scale;
        bool scrambled;
    } setups[] = {{"hanging", 1.0f, 1.0f, false},
                  {"stretched", 3.0f, 1.0f, false},
                  {"scaled", 1.0f, 2.0f, false},
                  {"links across the faces", 1.0f, 1.0f, true}};
    for (const Setup& setup : setups) {
        ClothSheet sheet = MakeSheet(12, 12, 0.25f);
        if (setup.scrambled) {
            // The links are read from an untouched copy, because the loop overwrites them as it
            // goes. Shifting by five still uses each next once, which the data check requires.
            const std::vector<KedoClothVertexEdge> edges = sheet.edges;
            for (size_t i = 0; i < edges.size(); ++i)
                sheet.edges[i].next = edges[(i + 5) % edges.size()].next;
        }
        sheet.fixed = {sheet.Particle(0, 0), sheet.Particle(11, 0)};
        sheet.AddSphere(2, 0.6f, 1.375f, -1.0f, 0.9f);
        ClothRig rig(sheet);
        KedoClothPhysics& physics = rig.Physics();
        // Refused data would give an empty cloth, and the comparisons below would then pass
        // without comparing anything.
        ASSERT_EQ(physics.GetParticleCount(), 144) << setup.what;
        if (setup.scale != 1.0f) physics.Scale(setup.scale);
        const int n = physics.GetParticleCount();
        int queued = 0;
        for (int step = 0; step < 90; ++step) {
            // The stretch comes once, halfway through, when the sheet has already swung for 45
            // steps.
            if (step == 45 && setup.stretch != 1.0f)
                for (int i = 0; i < n; ++i) {
                    KedoVector4& p = rig.cloth->GetPositions()[i];
                    p = KedoVector4(p.x * setup.stretch, p.y, p.z * setup.stretch, p.w);
                }
            // The phases are called one by one, not through Update, because the copy has to be
            // taken between the new positions and the projection.
            physics.ApplyExternalForces(*rig.cloth, identityMatrix, 60.0f);
            physics.ApplyInternalForces(*rig.cloth);
            physics.ComputeParticlesPositions(*rig.cloth, identityMatrix, kDt);
            PlainProjection plain(physics);
            queued += physics.GetQueue().GetCount();
            physics.SolveElasticContrains(*rig.cloth, 60.0f);
            plain.Solve();
            ASSERT_TRUE(SameBits(physics.GetWorkPositions(), plain.P.data(), sizeof(KedoVector4) * size_t(n)))
                << setup.what << " step " << step;
            ASSERT_EQ(physics.GetGeneration(), plain.generation) << setup.what;
            ASSERT_EQ(physics.GetQueue().GetCount(), 0) << setup.what;
            for (int i = 0; i < physics.GetFiberCount(); ++i) {
                // Equal visit counts show that both passes queued the same fibres equally often,
                // which equal positions alone would not prove.
                ASSERT_EQ(physics.GetFibers()[i].visits, plain.fibres[size_t(i)].visits)
                    << setup.what << " " << i;
                ASSERT_EQ(physics.GetFibers()[i].queued, 0u) << setup.what << " " << i;
            }
            // Update is not used here, so the normals are refreshed by hand; the external forces
            // of the next step read them.
            physics.ComputeNormals(*rig.cloth);
        }
        // The scenes do exercise the projection.
        EXPECT_GT(queued, 20 * 90) << setup.what;
    }
}

namespace {

// FNV-1a over the bytes of the cloth's positions and normals: any change of a bit shows.
uint64_t ShapeHash(const KedoClothGeometry& cloth, int n) {
    uint64_t h = 14695981039346656037ull;
    // Positions are hashed before normals in one running value, so their order matters as well.
    // All four components count, w included; velocities show only through the positions they lead
    // to.
    for (const KedoVector4* a : {cloth.GetPositions(), cloth.GetNormals()}) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(a);
        for (size_t i = 0; i < sizeof(KedoVector4) * size_t(n); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h;
}

} // namespace

// The shape after many steps, to the bit, in the scenes a cloth lives in: hanging over a sphere (the
// benchmark's scene), blown by wind on an object that moves and turns, pulled far beyond what the
// projection budget can mend, and scaled. Speeding the step up must leave every bit where it was;
// a deliberate change of the simulation records new values here.
TEST_F(KedoClothPhysicsTest, ShapesAfterManyStepsStayBitForBit) {
    struct Scene {
        const char* what;
        int side;
        float scale;
        float stretch; // of the first positions, in x and z
        bool moving;
    } scenes[] = {
        {"hanging over a sphere", 20, 1.0f, 1.0f, false},
        {"wind on a moving object", 12, 1.0f, 1.0f, true},
        {"stretched past the budget", 12, 1.0f, 3.0f, false},
        {"scaled", 12, 2.0f, 1.0f, false},
    };
    // Per scene, after 1, 30, 120 and 600 steps.
    const uint64_t expect[4][4] = {
        {2779777131753331679u, 1972098759286069283u, 3332192453834157502u, 15508655833720698818u},
        {16267349665947330839u, 17238687069764034252u, 12337695787010889337u, 16020476350087942351u},
        {4455860059465800990u, 9670455923337372025u, 12151656053709855333u, 2403408262134619804u},
        {12869446557851998795u, 5367272206072041538u, 12111059530008438319u, 18009581842324360951u},
    };
    // The steps run on from one checkpoint to the next without a restart, so a change that first
    // shows after step 30 leaves the earlier hashes intact.
    const int checkpoints[4] = {1, 30, 120, 600};
    for (int k = 0; k < 4; ++k) {
        const Scene& scene = scenes[k];
        ClothSheet sheet = MakeSheet(scene.side, scene.side, 0.25f);
        sheet.fixed = {sheet.Particle(0, 0), sheet.Particle(scene.side - 1, 0)};
        // Half the width of the sheet: 20 particles at 0.25 span 4.75, so the middle is 2.375. The
        // sphere is centred there in x and its radius grows with the side, 0.75 for 20 particles
        // and 0.45 for 12.
        const float middle = 0.125f * float(scene.side - 1);
        sheet.AddSphere(2, 0.0375f * float(scene.side), middle, -1.5f, middle - 1.125f);
        ClothRig rig(sheet);
        ASSERT_TRUE(rig.remapped) << scene.what;
        KedoClothPhysics& physics = rig.Physics();
        if (scene.scale != 1.0f) physics.Scale(scene.scale);
        const int n = physics.GetParticleCount();
        // The first positions are changed after construction, so the fibres keep the rest lengths
        // of the unstretched sheet. A stretch of 1 changes nothing.
        for (int i = 0; i < n; ++i) {
            KedoVector4& p = rig.cloth->GetPositions()[i];
            p = KedoVector4(p.x * scene.stretch, p.y, p.z * scene.stretch, p.w);
        }
        if (scene.moving) rig.cloth->mWind = KedoVector4(1.5f, 0.25f, -3.0f, 1.0f);
        int step = 0;
        for (int c = 0; c < 4; ++c) {
            for (; step < checkpoints[c]; ++step) {
                // The matrix depends on the step number alone, so each run repeats the same
                // motion. The object turns about y by 0.05 radians a step, almost five turns in
                // 600 steps, while it sways in x and drifts along z.
                KedoMatrix world;
                if (scene.moving) {
                    const float a = 0.05f * float(step);
                    world.right = KedoVector4(std::cos(a), 0.0f, -std::sin(a), 0.0f);
                    world.front = KedoVector4(std::sin(a), 0.0f, std::cos(a), 0.0f);
                    world.position =
                        KedoVector4(0.5f * std::sin(0.1f * float(step)), 0.0f, 0.02f * float(step), 1.0f);
                }
                physics.Update(nullptr, *rig.cloth, world, kDt);
            }
            EXPECT_EQ(ShapeHash(*rig.cloth, n), expect[k][c]) << scene.what << " after " << step << " steps";
        }
        EXPECT_TRUE(AllFinite(*rig.cloth, n)) << scene.what;
    }
}
