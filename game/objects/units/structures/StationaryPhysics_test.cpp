// Stationary units: the kind's class settings, immovable answers, collision damage at the default
// scale, ignored controls and the scripted animation that a placed unit starts with.
#include "game/objects/units/structures/StationaryPhysics.h"

#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/structures/StructuresFixture_test.h"

#include <gtest/gtest.h>

namespace {

// Null when the unit's transform is not a StationaryPhysics, which the first test checks before
// using it.
StationaryPhysics* Body(GameObject* unit) {
    return KedoCast<StationaryPhysics>(unit->GetTransform());
}

} // namespace

TEST_F(StructuresTest, TheStationaryKindIsAStaticImmovableCraft) {
    // The prototype is constructed with the label "stationary" but is found in the loader's cache
    // with a leading underscore.
    EXPECT_EQ(ClassLoader::GetLoader()->KedoBaseCache<GameObjectClass>::FindItem("_stationary"),
              &gStationaryClass);
    EXPECT_EQ(gStationaryClass.GetCategory(), 2);
    EXPECT_NE(gStationaryClass.GetObjectFlags() & OBJECT_FLAG_STATIC, 0u);
    EXPECT_EQ(gStationaryClass.GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);
    // The craft's flags stay.
    EXPECT_NE(gStationaryClass.GetObjectFlags() & OBJECT_FLAG_WAITFORTURRET, 0u);
    // A class with no keys of its own must still show the prototype's switches 0, 1, 1, 0, because
    // its constructor sets none and relies on the parent's.
    StationaryClass* cls = Stationary("");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetCollisionGenerator(), 0);
    EXPECT_EQ(cls->GetCollisionRecipient(), 1);
    EXPECT_EQ(cls->GetApplyDynamics(), 1);
    EXPECT_EQ(cls->GetMovablePhysics(), 0);
    GameObject* unit = Build(cls, {5.0f, 1.0f, -3.0f});
    StationaryPhysics* body = Body(unit);
    ASSERT_NE(body, nullptr);
    // The velocity is set to something other than zero first, so the zero read back shows that the
    // setter has no effect.
    body->SetVelocity({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(body->GetVelocity().x, 0.0f);
    EXPECT_EQ(body->GetMass(), 1.1e10f);
    // Exactly 0 rather than 1 / 1.1e10: multiplying an impulse by it adds no velocity at all,
    // however large the impulse.
    EXPECT_EQ(body->GetMassInv(), 0.0f);
    EXPECT_EQ(body->GetInertialMatrixInv()(0, 0), 0.0f);
    EXPECT_EQ(body->GetNormalRestitution(), 0.2f);
    EXPECT_EQ(body->GetTangentRestitution(), 1.0f);

    // Controls are not read and nothing is integrated.
    MessagePort& port = body->GetInputPort();
    // None of these is an animation channel (10, 11 and 12), so ScriptedAnimation::Read returns
    // false for them and ReadPort drops them.
    port.Push(0, 1.0f);
    port.Push(1, -1.0f);
    port.Push(3, 1.0f);
    // Half a second of steps, long enough for a craft that did read its controls to show a change
    // in the values below.
    for (int i = 0; i < 30; ++i) body->ApplyDynamics(1.0f / 60.0f);
    EXPECT_EQ(body->GetThrot(), 0.0f);
    EXPECT_EQ(body->GetStrafe(), 0.0f);
    EXPECT_EQ(body->GetSteer(), 0.0f);
    EXPECT_EQ(unit->GetPosition().x, 5.0f);
    EXPECT_EQ(unit->GetPosition().z, -3.0f);
    // The ignored messages must still have been popped; left in the port they would build up step
    // after step.
    EXPECT_EQ(port.GetCount(), 0);
    unit->Release();
}

TEST_F(StructuresTest, AStationaryUnitTakesCollisionDamageAtTheDefaultScale) {
    // The class's own collision scale is not used.
    StationaryClass* cls = Stationary("[Status]\nmaxHull = 100\n[Physics]\ncollisionScale = 10\n");
    GameObject* unit = Build(cls);
    struct Case {
        float impulse, damage;
    };
    // With 0.0025 × i² − 1, an impulse of 20 gives 0, the threshold; 40 gives 4 − 1 = 3; 0 gives
    // −1, which is dropped instead of healing the hull; 100 gives 25 − 1 = 24. The class's scale
    // of 10 would already give 3999 at 20.
    for (const Case& c : {Case{20.0f, 0.0f}, Case{40.0f, 3.0f}, Case{0.0f, 0.0f}, Case{100.0f, 24.0f}}) {
        SCOPED_TRACE(c.impulse);
        StatusData* status = StatusData::Get(unit);
        // Refilled for each case, so that the damage of one does not carry into the next.
        status->hull = 100.0f;
        // The callback uses neither the other body, the point nor the normal, so null and fixed
        // vectors will do.
        Body(unit)->CollisionCallBack(nullptr, c.impulse, KedoVector3(0.0f, 0.0f, 0.0f),
                                      KedoVector3(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(status->hull, 100.0f - c.damage);
    }
    unit->Release();
}

TEST_F(StructuresTest, AStationaryUnitLoopsItsLoopOrHoldsItsSpawnAnimation) {
    StationaryClass* looping = Stationary("[Animations]\nanimLoop = \"idle\"\n", "looping");
    ASSERT_NE(looping->animLoop, nullptr);
    EXPECT_EQ(looping->animSpawn, nullptr);
    GameObject* unit = Build(looping);
    KedoEffectorChannel& channel = Body(unit)->GetSkeleton()->GetPrimaryChannel();
    EXPECT_EQ(channel.GetAnimation(), looping->animLoop);
    // LoopWhenIdle selects the loop without setting plays, so the fresh channel keeps its
    // unlimited count.
    EXPECT_EQ(channel.GetPlays(), KedoEffectorChannel::kUnlimitedPlays);
    EXPECT_EQ(channel.GetPhase(), 0.0f);
    // The rate factor of 0 is applied only to requests, so it does not freeze the loop.
    EXPECT_EQ(channel.GetRate(), looping->animLoop->GetRate());
    unit->Release();

    // A spawn animation is selected at rate factor 0: it holds its first frame until a script
    // sends a rate.
    StationaryClass* spawning =
        Stationary("[Animations]\nanimLoop = \"idle\"\nanimSpawn = \"walk\"\n", "spawning");
    ASSERT_NE(spawning->animSpawn, nullptr);
    unit = Build(spawning);
    KedoEffectorChannel& spawnChannel = Body(unit)->GetSkeleton()->GetPrimaryChannel();
    EXPECT_EQ(spawnChannel.GetAnimation(), spawning->animSpawn);
    // HandleRequest multiplies the animation's own rate by the initial factor 0, and the single
    // play below comes from playCount's default of 1.
    EXPECT_EQ(spawnChannel.GetRate(), 0.0f);
    EXPECT_EQ(spawnChannel.GetPlays(), 1u);
    // At rate 0 the single play is never used up, so the loop animation does not take over either.
    for (int i = 0; i < 10; ++i) Body(unit)->ApplyDynamics(1.0f / 60.0f);
    EXPECT_EQ(spawnChannel.GetPhase(), 0.0f);
    unit->Release();
}
