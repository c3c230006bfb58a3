/*
 * Tests particle geometries by reading small description texts, emitting particles at chosen
 * points and comparing what the recording cache, recording camera, light cache or mesh queue
 * received. Read turns a body into a mounted description and keeps it for TearDown, Emit hands one
 * particle straight to its geometry, and CacheOf gives access to the recorded quads, streaks and
 * bolts. The detail limit, fades, size limits, emitter time and render alpha are globals, so SetUp
 * resets them and a test changes them before it emits. Ribbons need Begin before their particles
 * and End to be drawn; mesh particles wait in a queue until RenderAll.
 */
#include "game/environment/particles/ParticleGeometryTextureDesc.h"

#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/SceneFakes_test.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "game/environment/CapsuleTxLight.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleFixture_test.h"
#include "game/environment/particles/ParticleGeometryEmitterDesc.h"
#include "game/environment/particles/ParticleGeometryMeshCache.h"
#include "game/environment/particles/ParticleGeometryMeshDesc.h"
#include "game/environment/particles/ParticleGeometryStreakDesc.h"
#include "game/environment/particles/ParticleKeys.h"
#include "game/environment/particles/ParticleLightCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace particlekeys;

// Every geometry kind, drawn through a recording device, cache and camera.
class GeometryTest : public ParticleDiscTest {
protected:
    // Puts the shared drawing state at values that neither drop nor fade an ordinary particle, so
    // that a test needs to set only the value it is about.
    void SetUp() override {
        ParticleDiscTest::SetUp();
        camera = new (false) RecordingCamera();
        // These lists are static and outlive a camera, so vertices recorded by an earlier test
        // would still be in them.
        RecordingCamera::sPositions.clear();
        RecordingCamera::sUVs.clear();
        gMaxLod = 4;
        gLodFadeVal = 1.0f;
        SetMinimumSize(0.0001f);
        gLodSizeMultiplier = 1.0f;
        // Streaks fade in by the emitter time at their birth; ten seconds is far beyond the 0.2 at
        // which the fade test has its particle born.
        gEmitterTime = 10.0f;
        gParticleRenderAlpha = 1.0f;
    }
    // Descriptions go first, while the camera and the base fixture still exist. The list holds one
    // reference for each successful Read, so a test must not release what Read returned.
    void TearDown() override {
        for (ParticleEmitterDesc* d : descs) d->Release();
        camera->Release();
        ParticleDiscTest::TearDown();
    }
    // Writes the body into a description file of its own, mounts it and returns the description,
    // whose reference the fixture keeps. Names come from a counter that runs on across tests, so a
    // later test cannot meet an earlier description under the same name.
    ParticleEmitterDesc* Read(const std::string& body) {
        static int serial = 0;
        const std::string name = "g" + std::to_string(serial++);
        // Each description its own texture, so that no two share a cache.
        std::string text = body;
        // The suffix goes in before the first closing quote and bracket, whichever key that
        // belongs to: Texture("lod") in the file g0 becomes Texture("lod_g0.tga"). A body without
        // a quoted last argument stays as it is.
        const std::size_t quote = text.find("\")");
        if (quote != std::string::npos) text.insert(quote, "_" + name + ".tga");
        Put(name + ".pse", "ParticleEmitter(\"" + name + "\")\n{\n" + text + "\n}\n");
        // The file has to be put and mounted before Get looks the description up by name.
        MountAll();
        ParticleEmitterDesc* desc = ParticleEmitterDesc::Get(name.c_str());
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer. Only a description that was found enters the list, as
        // TearDown releases every entry without a null check.
        EXPECT_NE(desc, nullptr);
        if (desc) descs.push_back(desc);
        return desc;
    }
    // Neither cast is checked: the description must have a texture geometry, and its cache must
    // come from the recording device.
    static RecordingParticleCache* CacheOf(ParticleEmitterDesc* desc) {
        return static_cast<RecordingParticleCache*>(
            static_cast<ParticleGeometryTextureDesc*>(desc->mGeometry)->GetCache());
    }
    // Creates one particle directly, without an emitter running. The seed is reset each time, so
    // random values repeat from call to call. Begin is not called here, so chain tests call it
    // themselves. The index is cut to eight bits.
    void Emit(ParticleEmitterDesc* desc, const KedoVector3& at, float age = 0.0f, int index = 0) {
        Particle::sRandSeed = 0;
        desc->mGeometry->CreateParticle(camera, KedoQuaternion(), at, age, desc, std::uint8_t(index));
    }
    // The two globals belong together: the aspect is 1 / (3 x size), so a fade that starts at the
    // minimum is complete at four times the minimum. Changing one alone would shift where the fade
    // ends. The size must not be 0.
    static void SetMinimumSize(float size) {
        gMinParticleSize = size;
        gMinParticleFadeSizeAspect = 1.0f / (3.0f * size);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the device outlives
    // the geometries that take their caches from it.
    RecordingVideo video;
    RecordingCamera* camera = nullptr;
    std::vector<ParticleEmitterDesc*> descs;
};

// Ten units along Z, for tests in which the exact place does not matter.
const KedoVector3 kAhead(0.0f, 0.0f, 10.0f);

TEST_F(GeometryTest, QuadsAboveTheDetailLimitAreSkippedAndTheClassAtItFaded) {
    const struct {
        int maxLod;
        float fade;
        int index;
        int drawnAlpha; // -1: not drawn
    } cases[] = {
        {2, 1.0f, 7, -1},  // class 3 above the limit
        {3, 0.5f, 7, 127}, // class 3 at the limit: faded
        {3, 0.5f, 6, 255}, // class 2 below it
        {4, 1.0f, 7, 255},
    };
    for (const auto& c : cases) {
        // A new description for each case brings a new texture and so a cache without records from
        // the case before.
        ParticleEmitterDesc* desc = Read("Texture(\"lod\");");
        gMaxLod = c.maxLod;
        gLodFadeVal = c.fade;
        Emit(desc, kAhead, 0.0f, c.index);
        RecordingParticleCache* cache = CacheOf(desc);
        if (c.drawnAlpha < 0) {
            EXPECT_TRUE(cache->records.empty()) << c.maxLod << " " << c.index;
            continue;
        }
        // Stops the test before records[0] is read from an empty list.
        ASSERT_EQ(cache->records.size(), 1u);
        // Half of 255 is 127.5, which is stored as 127.
        EXPECT_EQ(cache->records[0].color.a, c.drawnAlpha) << c.maxLod << " " << c.index;
        EXPECT_EQ(cache->records[0].color.r, c.drawnAlpha) << "every channel fades";
    }
}

// The expected alphas follow (0.5 - minimum) / (3 x minimum), held at 1: a minimum of 0.25 gives
// 0.25 / 0.75, a third of 255, or 85; 0.125 gives exactly 1; 0.5 gives 0 and no quad.
TEST_F(GeometryTest, QuadsAtTheMinimumSizeAreDroppedAndFadeInAboveIt) {
    const struct {
        float minimum;
        int alpha; // -1: not drawn
    } cases[] = {{0.5f, -1}, {0.25f, 85}, {0.125f, 255}, {0.1f, 255}};
    for (const auto& c : cases) {
        ParticleEmitterDesc* desc = Read("Texture(\"small\");\nSize(0.5);");
        SetMinimumSize(c.minimum);
        // Doubles the drawn size to 1.0, while the expected alphas still fit the unscaled 0.5.
        // With 1.0 in the fade, the 0.5 case would be drawn.
        gLodSizeMultiplier = 2.0f;
        Emit(desc, kAhead);
        RecordingParticleCache* cache = CacheOf(desc);
        if (c.alpha < 0) {
            EXPECT_TRUE(cache->records.empty()) << c.minimum;
            continue;
        }
        ASSERT_EQ(cache->records.size(), 1u) << c.minimum;
        EXPECT_EQ(cache->records[0].color.a, c.alpha) << c.minimum;
        EXPECT_FLOAT_EQ(cache->records[0].size, 1.0f) << "quads grow by the size multiplier";
    }
}

TEST_F(GeometryTest, FlatQuadsIgnoreTheSizeMultiplier) {
    ParticleEmitterDesc* desc = Read("Texture(\"flat\");\nType(4);\nSize(0.5);");
    // If the multiplier applied to this type, the recorded size would be 1.5.
    gLodSizeMultiplier = 3.0f;
    Emit(desc, kAhead);
    ASSERT_EQ(CacheOf(desc)->Count(ParticleInfo::kFlat), 1);
    EXPECT_FLOAT_EQ(CacheOf(desc)->records[0].size, 0.5f);
}

// A second particle has three outcomes: beyond the break distance it is a new head, very close to
// the last point it records nothing, and in between it adds a tail. The cases at 99 and 150 lie on
// either side of the break.
TEST_F(GeometryTest, StreakChainsBreakAtAHundredUnitsAndSkipPointsTooClose) {
    const struct {
        float second; // x of the second particle; the first is at 0
        int heads, tails;
    } cases[] = {{150.0f, 2, 0}, {0.001f, 1, 0}, {1.0f, 1, 1}, {99.0f, 1, 1}};
    for (const auto& c : cases) {
        ParticleEmitterDesc* desc = Read("Texture(\"chain\");\nType(1);");
        SetMinimumSize(0.0075f);
        // Makes the next particle a head, whatever was drawn before.
        desc->mGeometry->Begin(camera);
        Emit(desc, KedoVector3(0, 0, 10));
        Emit(desc, KedoVector3(c.second, 0, 10));
        EXPECT_EQ(CacheOf(desc)->Count(ParticleInfo::kStreakHead), c.heads) << c.second;
        EXPECT_EQ(CacheOf(desc)->Count(ParticleInfo::kStreakTail), c.tails) << c.second;
    }
}

TEST_F(GeometryTest, StreakParticlesBornEarlyInTheEmittersLifeFadeIn) {
    ParticleEmitterDesc* desc = Read("Texture(\"young\");\nType(1);");
    gEmitterTime = 0.4f; // born at 0.2: 1.5 x 0.2 = 0.3 of full alpha
    desc->mGeometry->Begin(camera);
    // The age matters here: birth time is the emitter time less the age, 0.4 - 0.2 = 0.2.
    Emit(desc, kAhead, 0.2f);
    ASSERT_EQ(CacheOf(desc)->records.size(), 1u);
    // 0.3 x 255 is 76.5, stored as 76.
    EXPECT_EQ(CacheOf(desc)->records[0].color.a, 76);
}

TEST_F(GeometryTest, ALaserIsOneStartAndAnEndPerLaterParticle) {
    ParticleEmitterDesc* desc = Read("Texture(\"bolt\");\nType(2);");
    // Reading Type(2) also has to set this flag on the description; the geometry alone does not
    // show it.
    EXPECT_TRUE(desc->mHeadParticle);
    desc->mGeometry->Begin(camera);
    // Three particles make one start and two ends, since only the first one after Begin opens the
    // bolt.
    for (int i = 0; i < 3; ++i) Emit(desc, KedoVector3(0, 0, float(10 + i)));
    EXPECT_EQ(CacheOf(desc)->Count(ParticleInfo::kLaserStart), 1);
    EXPECT_EQ(CacheOf(desc)->Count(ParticleInfo::kLaserEnd), 2);
    // The next draw starts a new bolt.
    desc->mGeometry->Begin(camera);
    Emit(desc, kAhead);
    EXPECT_EQ(CacheOf(desc)->Count(ParticleInfo::kLaserStart), 2);
}

TEST_F(GeometryTest, SphereParticlesDrawTheDomeWithTheCachesTexture) {
    ParticleEmitterDesc* desc = Read("Texture(\"dome_32x32\");\nType(3);");
    Emit(desc, kAhead);
    // The dome is drawn at once through the camera, so nothing may reach the particle cache.
    EXPECT_TRUE(CacheOf(desc)->records.empty());
    ASSERT_EQ(camera->draws, 1);
    EXPECT_EQ(camera->lastVertexCount, ParticleGeometryTextureDesc::kDomeVertices);
    ASSERT_NE(camera->lastMaterial, nullptr);
    // The dome material is shared by all texture geometries, so each draw has to put its own
    // texture into surface 0; otherwise the dome would show another geometry's texture.
    EXPECT_EQ(camera->lastMaterial->GetSurface(0), CacheOf(desc)->GetSurface());
    // The pole, then the first ring 30 degrees from it.
    ASSERT_EQ(RecordingCamera::sPositions.size(), 36u);
    // The pole lies at -Z, towards the viewer. Vertex 1 opens the 30 degree ring, where sin 30 =
    // 0.5, and vertex 35 ends the 90 degree ring, where the depth is 0.
    EXPECT_FLOAT_EQ(RecordingCamera::sPositions[0].z, -1.0f);
    EXPECT_NEAR(RecordingCamera::sPositions[1].y, 0.5f, 1e-5f);
    EXPECT_NEAR(RecordingCamera::sPositions[35].z, 0.0f, 1e-5f);
}

TEST_F(GeometryTest, TheLastTextureGeometryFreesTheDomeAndTheNextBuildsItAgain) {
    // The count is static, so this holds only if earlier tests released all their texture
    // geometries. A leftover one would keep the dome alive and spoil the null checks below.
    ASSERT_EQ(ParticleGeometryTextureDesc::sPGT_RefCount, 0);
    // The second round shows that the pointers are cleared on release, so that the next first
    // geometry builds the dome anew.
    for (int round = 0; round < 2; ++round) {
        auto* a = new ParticleGeometryTextureDesc("a", 0);
        auto* b = new ParticleGeometryTextureDesc("b", 1);
        EXPECT_NE(ParticleGeometryTextureDesc::sPGT_SphereMaterial, nullptr);
        a->Release();
        EXPECT_NE(ParticleGeometryTextureDesc::sPGT_SphereMaterial, nullptr);
        b->Release();
        EXPECT_EQ(ParticleGeometryTextureDesc::sPGT_SphereMaterial, nullptr);
        EXPECT_EQ(ParticleGeometryTextureDesc::sSphereDesc, nullptr);
    }
}

TEST_F(GeometryTest, AnEmitterParticleTrailsSubParticlesAtTheSubInterval) {
    ParticleEmitterDesc* sub = Read(ForgeKey("k", kEmitRate) +
                                    "(10);\nParticleState()\n{\nLifeTime(1);\n}\nColor(255, 255, 255, 128);");
    auto* recorder = new RecordingGeometry();
    // The recorder stands in for the geometry of the sub-description, so the trail can be read as
    // a list of calls.
    sub->mGeometry = recorder;
    recorder->SetEmitterDesc(sub);
    ParticleEmitterDesc* parent = Read("Texture(\"unused\");\nColor(255, 255, 255, 51);");
    sub->AddRef(); // the geometry takes over this reference
    // The texture geometry that Read gave the parent is released before the pointer to it is
    // overwritten.
    parent->mGeometry->Release();
    parent->mGeometry = new ParticleGeometryEmitterDesc(sub);
    parent->mGeometry->SetEmitterDesc(parent);
    gParticleRenderAlpha = 0.5f;
    gEmitterTime = 3.0f;
    Emit(parent, kAhead, 0.25f, 4);
    ASSERT_EQ(recorder->drawn.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(recorder->drawn[k].age, 0.25f - 0.1f * float(k), 1e-6f) << k;
        // Sub-particles count their index up from the parent's, here 4, 5 and 6.
        EXPECT_EQ(recorder->drawn[k].index, 4 + k);
        // The parent's alpha (51 of 255) under the render alpha in force.
        EXPECT_NEAR(recorder->drawn[k].alpha, 0.5f * 0.5f * 0.2f, 1e-4f) << k;
    }
    // The whole trail is one draw of the sub-geometry: a Begin for each sub-particle would cut a
    // chain into single heads.
    EXPECT_EQ(recorder->begins, 1);
    // The render alpha and emitter time are shared globals, so drawing a trail must leave them as
    // it found them for the particles that follow.
    EXPECT_EQ(gParticleRenderAlpha, 0.5f);
    EXPECT_EQ(gEmitterTime, 3.0f);
}

TEST_F(GeometryTest, SubEmittersNestedBeyondTheLimitDrawNothing) {
    // Each level trails ten particles of the next: six levels would draw a million.
    const std::string level = ForgeKey("k", kEmitRate) + "(100);\nParticleState()\n{\nLifeTime(1);\n}\n";
    std::string body = level;
    // Wraps from the inside out: the first pass encloses the plain body and the last makes the
    // outermost emitter, giving six emitter levels over one description without a geometry.
    for (int i = 0; i < 6; ++i)
        body = level + "GeometryEmitter(\"n" + std::to_string(i) + "\")\n{\n" + body + "}\n";
    ParticleEmitterDesc* top = Read(body);
    // The innermost description draws through a recorder.
    ParticleEmitterDesc* d = top;
    int levels = 0;
    // The null check ends the walk at the innermost description, which has no geometry key.
    while (d->mGeometry && d->mGeometry->GetKind() == ParticleGeometryDesc::KIND_EMITTER) {
        d = static_cast<ParticleGeometryEmitterDesc*>(d->mGeometry)->GetSubDesc();
        ++levels;
    }
    ASSERT_EQ(levels, 6);
    auto* recorder = new RecordingGeometry();
    d->mGeometry = recorder;
    recorder->SetEmitterDesc(d);
    Emit(top, kAhead, 0.095f);
    EXPECT_TRUE(recorder->drawn.empty());
    // The innermost geometry is not even begun when the limit cuts the chain.
    EXPECT_EQ(recorder->begins, 0);
    // Within the limit the same chain draws: ten sub-particles a level (ages 0.095 down to 0.005).
    d = top;
    // Starting further down leaves fewer levels below the first draw. The cast is unchecked, so
    // the walk can take at most six steps before it would meet the recorder instead of an emitter
    // geometry.
    for (int i = 0; i < ParticleGeometryEmitterDesc::kMaxDrawDepth - 1; ++i)
        d = static_cast<ParticleGeometryEmitterDesc*>(d->mGeometry)->GetSubDesc();
    Emit(d, kAhead, 0.095f);
    EXPECT_FALSE(recorder->drawn.empty());
}

TEST_F(GeometryTest, ARibbonNeedsTwoPointsAndSmoothsItsMiddle) {
    ParticleEmitterDesc* desc = Read("Streak(\"ribbon\");");
    desc->mGeometry->Begin(camera);
    Emit(desc, KedoVector3(0, 0, 10));
    desc->mGeometry->End(camera);
    EXPECT_EQ(camera->draws, 0);

    desc->mGeometry->Begin(camera);
    // The middle point moves from 4 to (0 + 10) / 2 = 5; the two ends have only one neighbour and
    // give the ribbon its extent.
    for (float x : {0.0f, 4.0f, 10.0f}) Emit(desc, KedoVector3(x, 0, 10));
    desc->mGeometry->End(camera);
    ASSERT_EQ(camera->draws, 1);
    EXPECT_EQ(camera->lastPrimitive, KedoRenderDescriptor::kTriangleStrip);
    // Two vertices for each of the three points, so vertices 2 and 3 are the two edges of the
    // middle point and 4 and 5 those of the last.
    EXPECT_EQ(camera->lastVertexCount, 6); // four triangles
    ASSERT_EQ(RecordingCamera::sPositions.size(), 6u);
    // The middle point is halfway between its neighbours; each edge lies one particle size along
    // the emitter's Z axis.
    EXPECT_FLOAT_EQ(RecordingCamera::sPositions[2].x, 5.0f);
    EXPECT_FLOAT_EQ(RecordingCamera::sPositions[3].z, 11.0f);
    // The first coordinate runs along the ribbon, 0.5 at the second of three points and 1 at the
    // last; the second one tells the two edges apart.
    EXPECT_FLOAT_EQ(RecordingCamera::sUVs[2].x, 0.5f);
    EXPECT_FLOAT_EQ(RecordingCamera::sUVs[5].x, 1.0f);
    EXPECT_FLOAT_EQ(RecordingCamera::sUVs[5].y, 1.0f);
    // The list was emptied: the next draw starts afresh.
    desc->mGeometry->End(camera);
    EXPECT_EQ(camera->draws, 1);
}

// Lights are handed out as particles arrive, in no order of distance, so once all ten are taken a
// nearer particle has to displace the farthest holder.
TEST_F(GeometryTest, TenLightsGoToTheNearestParticlesOfAView) {
    ParticleEmitterDesc* desc = Read(ForgeKey("k", kGeometryLight) + "(\"glow\");");
    ParticleLightCache::Create();
    ParticleLightCache::Update(camera);
    // The first slot of the half that the current view fills; the placed lights are read relative
    // to it.
    const int half = ParticleLightCache::GetBufferStart();
    // Reads the slots afresh on each call and sorts them, because a light's slot says nothing
    // about its distance.
    auto placedZ = [&] {
        std::vector<float> z;
        for (int i = 0; i < ParticleLightCache::GetNumLights(); ++i)
            z.push_back(ParticleLightCache::GetPlaced(half + i).position.z);
        std::sort(z.begin(), z.end());
        return z;
    };
    for (int i = 1; i <= 10; ++i) Emit(desc, KedoVector3(0, 0, 10.0f * float(i)));
    EXPECT_EQ(ParticleLightCache::GetNumLights(), 10);
    Emit(desc, KedoVector3(0, 0, 200)); // farther than all: no light
    EXPECT_EQ(placedZ().back(), 100.0f);
    Emit(desc, KedoVector3(0, 0, 55)); // nearer than the farthest: takes its light
    const std::vector<float> z = placedZ();
    // The particle at 55 took the light of the one at 100, which leaves 90 as the farthest.
    EXPECT_EQ(z.back(), 90.0f);
    EXPECT_NE(std::find(z.begin(), z.end(), 55.0f), z.end());
    const ParticleLightCache::Placed& p = ParticleLightCache::GetPlaced(half);
    EXPECT_FLOAT_EQ(p.radius, 2.0f);
    EXPECT_FLOAT_EQ(p.length, 4.0f);
    EXPECT_FLOAT_EQ(p.color[0], 1.0f);
    // The capsule light itself takes the particle's colour and size.
    const auto* light = KedoCast<CapsuleTxLight>(ParticleLightCache::GetLight(half));
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->GetRadius(), p.radius);
    EXPECT_FLOAT_EQ(light->GetLength(), p.length);
    EXPECT_FLOAT_EQ(light->GetColorValue().r, p.color[0]);
    EXPECT_FLOAT_EQ(light->GetColorValue().a, p.color[3]);

    // The next view fills the other half, and one particle met twice takes one light.
    ParticleLightCache::Update(camera);
    // The start switches between 0 and 10, so 10 - half is the other one in either case.
    EXPECT_EQ(ParticleLightCache::GetBufferStart(), 10 - half);
    Emit(desc, kAhead);
    Emit(desc, kAhead);
    // Both particles have the same position and description, so the second must not use up another
    // light.
    EXPECT_EQ(ParticleLightCache::GetNumLights(), 1);
    // The light cache is created by this test and not by the fixture, so it is also ended here.
    ParticleLightCache::Destroy();
}

TEST_F(GeometryTest, MeshParticlesTurnByTheirStartRotationAndQueueAHundredAtMost) {
    ParticleEmitterDesc* desc = Read("Mesh(\"rock.gcm\");\nstartrotation(0.75);");
    auto* geometry = static_cast<ParticleGeometryMeshDesc*>(desc->mGeometry);
    ASSERT_NE(geometry->GetEntity(), nullptr);
    // Taken before anything is queued, so that the later counts show only the references held by
    // the queue.
    const int refs = geometry->GetRefCount();
    // No camera is needed to queue a mesh particle; only RenderAll draws.
    desc->mGeometry->CreateParticle(nullptr, KedoQuaternion(), KedoVector3(1, 2, 3), 0.0f, desc, 0);
    ASSERT_EQ(ParticleGeometryMeshCache::GetNumSlots(), 1);
    // 0.75 turns: k = 1.5, the yaw axis turned by pi.
    const KedoMatrix& m = ParticleGeometryMeshCache::GetSlot(0).matrix;
    // Half a turn about the up axis reverses right and front and leaves up as it was.
    EXPECT_NEAR(m.right.x, -1.0f, 1e-3f);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-3f);
    EXPECT_NEAR(m.front.z, -1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m.position.x, 1.0f);
    EXPECT_FLOAT_EQ(m.position.z, 3.0f);
    // With the particle queued above these make 101, one more than the queue takes.
    for (int i = 0; i < 100; ++i)
        desc->mGeometry->CreateParticle(nullptr, KedoQuaternion(), KedoVector3(0, 0, 0), 0.0f, desc, 0);
    EXPECT_EQ(ParticleGeometryMeshCache::GetNumSlots(), ParticleGeometryMeshCache::kSlots);
    // Each filled slot holds one reference on the geometry, so it stays alive until it is drawn;
    // the particle that found no slot must not add one.
    EXPECT_EQ(geometry->GetRefCount(), refs + ParticleGeometryMeshCache::kSlots);
    ParticleGeometryMeshCache::RenderAll(camera);
    EXPECT_EQ(ParticleGeometryMeshCache::GetNumSlots(), 0);
    // RenderAll has to give back every slot's reference as it empties the queue.
    EXPECT_EQ(geometry->GetRefCount(), refs);
}

// A material of a mesh's own.
class OwnMaterial : public KedoMaterial {
public:
    OwnMaterial() : KedoMaterial(KedoMaterialDesc{}) {}
    KedoUnknown* CreateClone(bool) override { return nullptr; }
};

// A mesh segment that takes the materials it is given.
class MaterialSegment : public FakeSegment {
public:
    explicit MaterialSegment(int id) : FakeSegment({0, 0, 0}, 0), id(id) {}
    void AttachMaterial(KedoMaterial* m) override { material = m; }
    int id;
};

// A camera that keeps each mesh segment drawn at once: which, with what material and colour.
class MeshCamera : public RecordingCamera {
public:
    struct Drawn {
        int segment;
        KedoMaterial* material;
        float red;
    };
    // Copies the material and colour during the call. The mesh gets its own material back after
    // the draw, so a kept segment pointer would show the wrong one. Every segment drawn here must
    // be a MaterialSegment, as the cast is unchecked.
    void RenderItem(const KedoRenderItem& item, unsigned int) override {
        const auto* segment = static_cast<const MaterialSegment*>(item.segment);
        meshes.push_back({segment->id, segment->GetMaterial(), item.color.r});
    }
    std::vector<Drawn> meshes;
};

class MeshParticleTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        meshCamera = new (false) MeshCamera;
    }
    // Gives up the fixture's own references on the meshes and segments before the base fixture
    // releases the descriptions that use them.
    void TearDown() override {
        meshCamera->Release();
        for (KedoMeshGeometry* g : meshes) g->Release();
        for (MaterialSegment* m : segments) m->Release();
        GeometryTest::TearDown();
    }
    // A mesh description whose mesh holds one segment (id) with the material given.
    ParticleEmitterDesc* MeshDesc(const std::string& body, int id, KedoMaterial* material) {
        ParticleEmitterDesc* desc = Read(body);
        // The body must contain a Mesh key, since the cast is unchecked and the entity is used
        // below without a null check.
        auto* geometry = static_cast<ParticleGeometryMeshDesc*>(desc->mGeometry);
        KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("mesh");
        MaterialSegment* segment = new (false) MaterialSegment(id);
        segment->material = material;
        mesh->AddSegment(segment);
        geometry->GetEntity()->AttachGeometry(mesh);
        // The mesh and segment were created here, so they are listed for TearDown to release.
        meshes.push_back(mesh);
        segments.push_back(segment);
        return desc;
    }
    static void Queue(ParticleEmitterDesc* desc) {
        desc->mGeometry->CreateParticle(nullptr, KedoQuaternion(), KedoVector3(0, 0, 0), 0.0f, desc, 0);
    }

    MeshCamera* meshCamera = nullptr;
    std::vector<KedoMeshGeometry*> meshes;
    std::vector<MaterialSegment*> segments;
};

// The queue is drawn from the last queued particle back to the first, each in its slot's colour.
TEST_F(MeshParticleTest, SlotsAreDrawnLastQueuedFirst) {
    OwnMaterial* own = new (false) OwnMaterial;
    // This local array hides the fixture's list of the same name. Read has already entered the
    // descriptions there, so they are not released here.
    ParticleEmitterDesc* descs[3] = {MeshDesc("Mesh(\"a.gcm\");", 1, own),
                                     MeshDesc("Mesh(\"b.gcm\");", 2, own),
                                     MeshDesc("Mesh(\"c.gcm\");", 3, own)};
    for (ParticleEmitterDesc* d : descs) Queue(d);
    ASSERT_EQ(ParticleGeometryMeshCache::GetNumSlots(), 3);
    // Marks the first queued particle. It is drawn last, so its red has to turn up in the third
    // record while the others keep 1.
    ParticleGeometryMeshCache::GetSlot(0).color[0] = 0.25f;
    ParticleGeometryMeshCache::RenderAll(meshCamera);
    ASSERT_EQ(meshCamera->meshes.size(), 3u);
    EXPECT_EQ(meshCamera->meshes[0].segment, 3);
    EXPECT_EQ(meshCamera->meshes[1].segment, 2);
    EXPECT_EQ(meshCamera->meshes[2].segment, 1);
    EXPECT_FLOAT_EQ(meshCamera->meshes[2].red, 0.25f);
    EXPECT_FLOAT_EQ(meshCamera->meshes[0].red, 1.0f);
    own->Release();
}

// An additive mesh particle is drawn with the shared additive material carrying the mesh's texture,
// and the mesh gets its own material back, with its reference count as before.
TEST_F(MeshParticleTest, AnAdditiveMeshGetsItsOwnMaterialBack) {
    OwnMaterial* own = new (false) OwnMaterial;
    const struct {
        const char* body;
        bool additive;
    } cases[] = {{"BlendMode(1); Mesh(\"glow.gcm\");", true}, {"Mesh(\"plain.gcm\");", false}};
    int id = 0;
    for (const auto& c : cases) {
        ParticleEmitterDesc* desc = MeshDesc(c.body, ++id, own);
        // MeshDesc has just appended this segment, so the last entry belongs to the current case.
        MaterialSegment* segment = segments.back();
        // Counted after the mesh is set up, so any difference at the end comes from queueing and
        // drawing.
        const int refs = own->GetRefCount();
        // One camera serves both cases, so the first case's record must go before the second is
        // counted.
        meshCamera->meshes.clear();
        Queue(desc);
        ParticleGeometryMeshCache::RenderAll(meshCamera);
        ASSERT_EQ(meshCamera->meshes.size(), 1u) << c.body;
        ASSERT_NE(ParticleGeometryMeshDesc::sAdditiveGeoMeshMaterial, nullptr);
        EXPECT_EQ(meshCamera->meshes[0].material,
                  c.additive ? ParticleGeometryMeshDesc::sAdditiveGeoMeshMaterial : own)
            << c.body;
        EXPECT_EQ(segment->GetMaterial(), own) << c.body;
        EXPECT_EQ(own->GetRefCount(), refs) << c.body;
    }
    own->Release();
}

} // namespace
