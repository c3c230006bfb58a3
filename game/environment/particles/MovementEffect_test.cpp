/*
 * Checks the movement and swirl effects by stepping the particle manager with fixed time steps and
 * comparing the outcome with worked values. The fixture writes a small particle file, reads it
 * through ParticleEmitterDesc::Get and puts a recording geometry into the result, so a draw can be
 * inspected. Objects the tests create go on one held list and are released at teardown, after the
 * manager is destroyed. Teardown then looks at the emitter point pool, so a point still held after
 * a test shows up.
 */
#include "game/environment/particles/MovementEffect.h"

#include "engine/render/KedoCamera.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/collision/KedoRigidBody.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/environment/particles/EmitterPoint.h"
#include "game/environment/particles/ParticleEmitter.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleFixture_test.h"
#include "game/environment/particles/ParticleKeys.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/environment/particles/SwirlEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace particlekeys;

// Movement and swirl effects on the manager's list, drawn through a recording geometry.
class EffectTest : public ParticleDiscTest {
protected:
    void SetUp() override {
        ParticleDiscTest::SetUp();
        camera = new (false) KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f);
        camera->SetPosition(KedoVector3(0, 0, -20));
        KedoSceneManager::sRenderTransparentState = true;
        // The rate of 20 puts births 0.05 s apart, and the single stage lasts 1 s.
        const std::string body = ForgeKey("k", kEmitRate) + "(20);\nParticleState()\n{\nLifeTime(1);\n}\n";
        Put("fx.pse", "ParticleEmitter(\"fx\")\n{\n" + body + "}\n");
        MountAll();
        desc = ParticleEmitterDesc::Get("fx");
        ASSERT_NE(desc, nullptr);
        // The file names no geometry, so nothing is replaced here; the description takes over the
        // reference from new and releases it in its destructor.
        desc->mGeometry = geometry = new RecordingGeometry();
        geometry->SetEmitterDesc(desc);
    }
    // The manager goes first, then the effects and units, then the description they share; the
    // point count means something only once all of these are gone.
    void TearDown() override {
        ParticleManager::Destroy();
        for (KedoObject* o : held) o->Release();
        if (desc) desc->Release();
        camera->Release();
        EXPECT_TRUE(EmitterPoint::sNumFreeEmitterPoints == -1 ||
                    EmitterPoint::sNumFreeEmitterPoints == EmitterPoint::kPoolSize);
        ParticleDiscTest::TearDown();
    }
    // Hands the creation reference to the held list without adding one, so a test must not release
    // the object itself.
    template <class T>
    T* Hold(T* object) {
        held.push_back(object);
        return object;
    }
    // A unit moving along x at that speed.
    KedoObject* Unit(float speed) {
        auto* unit = Hold(new (false) KedoObject("unit"));
        auto* body = new (false) KedoRigidBody(unit, KedoRigidBodyDesc{1.0f});
        body->SetVelocity(KedoVector3(speed, 0, 0));
        unit->AttachTransform(body);
        body->Release();
        return unit;
    }
    void Draw(ParticleEmitterObject* o) {
        // Cleared first, so drawn[0] belongs to this draw and not to an earlier case.
        geometry->drawn.clear();
        ParticleManager::Render(camera);
        o->RenderAll(camera, o->GetWorldMatrix(nullptr), 0);
    }

    KedoCamera* camera = nullptr;
    ParticleEmitterDesc* desc = nullptr;
    RecordingGeometry* geometry = nullptr;
    std::vector<KedoObject*> held;
};

// The expected alpha is the speed's place between minimum and maximum, held at 1: (6 - 2) / (10 -
// 2) = 0.5, while 12 is past the top. With equal bounds that division would be by zero, so those
// cases pin down a plain on or off.
TEST_F(EffectTest, AMovementEffectFadesInWithItsUnitsSpeed) {
    const struct {
        float minimum, maximum, speed;
        float alpha; // 0: nothing emitted or drawn
    } cases[] = {
        {2, 10, 6, 0.5f},
        {2, 10, 12, 1.0f},
        {2, 10, 1, 0.0f},
        // Equal speeds: full at the minimum and above.
        {5, 5, 5, 1.0f},
        {5, 5, 7, 1.0f},
        {5, 5, 4, 0.0f},
    };
    for (const auto& c : cases) {
        MovementEffect* effect = Hold(MovementEffect::Create(KedoQuaternion(), KedoVector3(0, 0, 0),
                                                             Unit(c.speed), desc, c.minimum, c.maximum));
        ASSERT_NE(effect, nullptr);
        for (int i = 0; i < 10; ++i) ParticleManager::Update(0.05f);
        Draw(effect);
        if (c.alpha == 0.0f) {
            EXPECT_TRUE(geometry->drawn.empty()) << c.speed;
            EXPECT_EQ(effect->CountPoints(), 1) << "nothing recorded at " << c.speed;
            EXPECT_TRUE(effect->IsPaused());
        } else {
            ASSERT_FALSE(geometry->drawn.empty()) << c.speed;
            EXPECT_NEAR(geometry->drawn[0].alpha, c.alpha, 1e-5f) << c.speed;
        }
        // The held list still has its reference, so the object outlives the detach and is released
        // at teardown.
        effect->Detach();
    }
}

TEST_F(EffectTest, NullDescriptionsMakeNoEffect) {
    EXPECT_EQ(MovementEffect::Create(KedoQuaternion(), KedoVector3(0, 0, 0), nullptr, nullptr, 1, 2),
              nullptr);
    EXPECT_EQ(SwirlEffect::Create(nullptr, KedoVector3(0, 0, 0), 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(SwirlEffect::Create(nullptr, nullptr, 1, 1, 1), nullptr);
    // A refused effect must not be left on the manager's list.
    EXPECT_EQ(ParticleManager::GetCount(), 0);
}

TEST_F(EffectTest, ASwirlEndsItsEmissionAtItsDurationAndFadesOverItsLastSecond) {
    SwirlEffect* swirl = Hold(SwirlEffect::Create(desc, KedoVector3(0, 0, 0), 2.0f, 1.0f, 1.0f, 2.0f, 3.0f));
    ASSERT_NE(swirl, nullptr);
    EXPECT_EQ(ParticleManager::GetCount(), 1);
    // Steps of 1/16 s: the fade starts once less than a second is left.
    const float step = 0.0625f;
    // After 33 steps 2.0625 s have passed and the intensity is still 1; the next step expects
    // 0.9375 = 3 - 33/16, the time left when that step began. Sixteenths are exact in a float, so
    // the test can compare for equality.
    for (int i = 0; i < 33; ++i) ParticleManager::Update(step);
    EXPECT_EQ(swirl->mIntensity, 1.0f);
    ParticleManager::Update(step);
    EXPECT_EQ(swirl->mIntensity, 0.9375f);
    for (int i = 34; i < 47; ++i) ParticleManager::Update(step);
    EXPECT_TRUE(swirl->IsLive());
    EXPECT_FALSE(swirl->IsStopped());
    ParticleManager::Update(step); // 3 s: the time is up
    EXPECT_FALSE(swirl->IsLive());
    // The emitter saw the kill in the same step: nothing is born after the step's start.
    EXPECT_TRUE(swirl->IsStopped());
    EXPECT_EQ(swirl->GetEmitters().GetFirst()->GetValue()->mStopTime, 3.0f - step);
    // The path moved the emitter: points were recorded along it.
    EXPECT_GT(swirl->CountPoints(), 2);
}

TEST_F(EffectTest, ASwirlAroundAnObjectFitsItsCollisionBox) {
    auto* boxed = Hold(new (false) KedoEntity());
    auto* shape = new (false) KedoSphereCollision(boxed);
    KedoSphere box;
    box.size = KedoVector3(2, 4, 3);
    box.position = KedoVector4(1, 2, 3, 1);
    shape->SetSphere(box);
    boxed->AttachCollision(shape);
    shape->Release();
    auto* bare = Hold(new (false) KedoObject("bare"));
    const struct {
        KedoObject* target;
        float radius, height;
        KedoVector3 centre;
    } cases[] = {{boxed, 2.1f, 3.4f, {1, 2, 3}}, {bare, 5.0f, 5.0f, {0, 0, 0}}};
    // The target without a collision shape is expected to get a radius and height of 5 around its
    // own origin.
    for (const auto& c : cases) {
        SwirlEffect* swirl = Hold(SwirlEffect::Create(c.target, desc, 1.0f, 2.0f, 3.0f));
        ASSERT_NE(swirl, nullptr);
        EXPECT_FLOAT_EQ(swirl->GetRadius(), c.radius);
        EXPECT_FLOAT_EQ(swirl->GetHeight(), c.height);
        EXPECT_FLOAT_EQ(swirl->GetCentre().y, c.centre.y);
        EXPECT_EQ(swirl->GetParent(), c.target);
        swirl->Detach();
    }
}

} // namespace
