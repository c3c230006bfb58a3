// Turret parts: turning towards the target within the limits and at the rates, the full-circle
// wrap, the head lean with strafing, the ground sweep, letting go of a lost target, and the fire
// frame the fire points make.
#include "game/objects/units/TurretPhysics.h"

#include "engine/core/KedoTrig.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/weapons/WeaponClass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A weapon class to aim for; the base class aims straight at the target.
WeaponClass& TestWeapon() {
    static WeaponClass weapon("turrettestweapon");
    return weapon;
}

// An empty node at a point under the parent, which keeps the only reference.
KedoObject* Child(const char* name, KedoObject* parent, const KedoVector3& at) {
    auto* node = new (true) KedoObject(name);
    node->SetPosition(at);
    node->Attach(parent);
    node->Release();
    return node;
}

TurretDesc Desc(float yawMin, float yawMax, float yawRate, float pitchMin, float pitchMax, float pitchRate) {
    TurretDesc desc;
    const float v[6] = {yawMin, yawMax, yawRate, pitchMin, pitchMax, pitchRate};
    for (int i = 0; i < 6; ++i) desc.values[i] = v[i];
    return desc;
}

class TurretTest : public CraftTest {
protected:
    void SetUp() override {
        CraftTest::SetUp();
        mBase = new (true) GameObject;
        mNode = new (true) KedoObject("mount");
        mNode->Attach(mBase);
    }
    void TearDown() override {
        if (mTarget) mTarget->Release();
        mNode->Release();
        mBase->Release();
        CraftTest::TearDown();
    }
    // A turret on the mount node, aiming for the test weapon.
    TurretPhysics* Turret(const TurretDesc& desc) {
        // Each turret takes the mount's pose as its rest.
        mNode->SetRotation(KedoQuaternion());
        mNode->SetPosition({0.0f, 0.0f, 0.0f});
        auto* turret = new (true) TurretPhysics(mNode, desc, gCraftClass);
        mNode->AttachTransform(turret);
        turret->Release();
        turret->weaponClass = &TestWeapon();
        return turret;
    }
    // A target object at the point, sent to the turret.
    GameObject* Aim(TurretPhysics* turret, const KedoVector3& at) {
        if (!mTarget) mTarget = new (true) GameObject;
        mTarget->SetPosition(at);
        turret->GetInputPort().PushObj(TurretPhysics::kChannelTarget, mTarget);
        return mTarget;
    }
    static KedoVector3 AtYaw(float yaw, float distance = 50.0f) {
        return {distance * std::sin(yaw), 0.0f, distance * std::cos(yaw)};
    }

    GameObject* mBase = nullptr;
    KedoObject* mNode = nullptr;
    GameObject* mTarget = nullptr;
};

} // namespace

TEST_F(TurretTest, TurnsTowardsItsGoalWithinLimitsAndRates) {
    struct Case {
        const char* what;
        float yawMin, yawMax, yawRate;
        float startYaw, goalYaw, dt;
        int steps;
        float expectedYaw;
    };
    const Case cases[] = {
        {"a rate of 1 rad/s turns dt a step", -1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 1.0f / 60.0f, 1, 1.0f / 60.0f},
        {"reaches a goal within a step's turn", -1.0f, 1.0f, 10.0f, 0.0f, 0.5f, 0.1f, 1, 0.5f},
        {"a goal outside the limits stops at the limit", -1.0f, 1.0f, 10.0f, 0.0f, 2.0f, 0.1f, 5, 1.0f},
        {"and at the lower limit", -1.0f, 1.0f, 10.0f, 0.0f, -2.0f, 0.1f, 5, -1.0f},
        // From 3.0 to -3.0 the short way is up through pi: 3.1, then 3.2 wrapped below -pi.
        {"a full circle turns the short way", -kPi, kPi, 1.0f, 3.0f, -3.0f, 0.1f, 1, 3.1f},
        {"and wraps past pi", -kPi, kPi, 1.0f, 3.0f, -3.0f, 0.1f, 2, 3.2f - 2.0f * kPi},
        {"a limited turret goes the long way", -kPi + 0.01f, kPi, 1.0f, 3.0f, -3.0f, 0.1f, 1, 2.9f},
        {"a rate of 0 does not turn", -1.0f, 1.0f, 0.0f, 0.2f, 0.5f, 0.1f, 3, 0.2f},
        {"nor does a negative rate", -1.0f, 1.0f, -2.0f, 0.2f, 0.5f, 0.1f, 3, 0.2f},
        {"inverted limits hold at the maximum", 1.0f, -1.0f, 10.0f, 0.0f, 0.5f, 0.1f, 3, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TurretPhysics* turret = Turret(Desc(c.yawMin, c.yawMax, c.yawRate, -1.0f, 1.0f, 1.0f));
        turret->SetAngles(c.startYaw, 0.0f);
        Aim(turret, AtYaw(c.goalYaw));
        for (int i = 0; i < c.steps; ++i) turret->ApplyDynamics(c.dt);
        EXPECT_NEAR(turret->GetAimYaw(), c.expectedYaw, 2e-4f);
        EXPECT_EQ(turret->GetAimPitch(), 0.0f);
    }
}

TEST_F(TurretTest, PitchesDownTowardsALowTargetAndPosesTheNode) {
    TurretPhysics* turret = Turret(Desc(-1.0f, 1.0f, 10.0f, -0.2f, 0.6f, 10.0f));
    // 0.5 rad below the level, straight ahead: a positive pitch points down.
    Aim(turret, {0.0f, -50.0f * std::sin(0.5f), 50.0f * std::cos(0.5f)});
    turret->ApplyDynamics(0.1f);
    EXPECT_NEAR(turret->GetAimPitch(), 0.5f, 1e-3f);
    // The node now looks along the aim.
    const KedoMatrix m = mNode->GetObjectMatrix();
    EXPECT_NEAR(m.front.y, -std::sin(0.5f), 2e-3f);
    EXPECT_NEAR(m.front.z, std::cos(0.5f), 2e-3f);
    // Above the upper pitch limit (pointing up past -0.2) it stops there.
    Aim(turret, {0.0f, 40.0f, 10.0f});
    turret->ApplyDynamics(1.0f);
    EXPECT_NEAR(turret->GetAimPitch(), -0.2f, 1e-6f);
}

TEST_F(TurretTest, WithoutWeaponOrTargetItReturnsToRest) {
    TurretPhysics* turret = Turret(Desc(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f));
    turret->weaponClass = nullptr;
    turret->SetAngles(0.5f, 0.3f);
    Aim(turret, AtYaw(0.9f));
    turret->ApplyDynamics(0.1f);
    EXPECT_NEAR(turret->GetAimYaw(), 0.4f, 1e-6f);
    EXPECT_NEAR(turret->GetAimPitch(), 0.2f, 1e-6f);
}

TEST_F(TurretTest, AHeadLeansTowardsItsLimitAsTheUnitStrafes) {
    struct Case {
        float strafe, expectedYaw;
    };
    // The lean is the strafe squared of the way from the goal (0, no target) to the limit.
    for (const Case& c : {Case{0.5f, 0.25f}, Case{-0.5f, -0.5f}, Case{1.0f, 1.0f}, Case{0.00005f, 0.0f},
                          Case{-1.0f, -2.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(c.strafe);
        TurretDesc desc = Desc(-2.0f, 1.0f, 100.0f, -1.0f, 1.0f, 1.0f);
        desc.head = 1;
        desc.notHead = 0;
        TurretPhysics* turret = Turret(desc);
        EXPECT_TRUE(turret->strafe);
        EXPECT_FALSE(turret->AimsAtTarget());
        turret->GetInputPort().Push(TurretPhysics::kChannelStrafe, c.strafe);
        turret->ApplyDynamics(0.1f);
        EXPECT_NEAR(turret->GetAimYaw(), c.expectedYaw, 1e-6f);
    }
}

TEST_F(TurretTest, AGroundSpeedTurretSweepsAtTheFarSpeedFarAwayAndTheNearSpeedClose) {
    // A barrel 10 m up looking 45 degrees down meets the ground 10 m ahead.
    KedoMatrix w = DirectionMatrix(KedoVector3(0.0f, -1.0f, 1.0f), KedoVector3(0.0f, 1.0f, 0.0f),
                                   KedoVector3(0.0f, 10.0f, 0.0f));
    struct Case {
        const char* what;
        float aimZ, expectedZ;
    };
    // Near speed 2, far speed 8, steps of 0.5 s.
    for (const Case& c :
         {Case{"40 m: far speed", 50.0f, 14.0f}, Case{"30 m: far speed", 40.0f, 14.0f},
          Case{"20 m: near speed", 30.0f, 11.0f}, Case{"within a step: the aim itself", 10.5f, 10.5f},
          Case{"behind: back towards it", 0.0f, 9.0f}}) {
        SCOPED_TRACE(c.what);
        const KedoVector3 a =
            TurretPhysics::SweepAimPoint(w, KedoVector3(0.0f, 0.0f, c.aimZ), 2.0f, 8.0f, 0.5f);
        EXPECT_NEAR(a.x, 0.0f, 1e-4f);
        EXPECT_NEAR(a.y, 0.0f, 1e-4f);
        EXPECT_NEAR(a.z, c.expectedZ, 1e-4f);
    }
    // A level barrel is taken as dipping by 0.1: from 10 m up it meets the ground about 100 m ahead.
    w = DirectionMatrix(KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 1.0f, 0.0f),
                        KedoVector3(0.0f, 10.0f, 0.0f));
    const KedoVector3 a = TurretPhysics::SweepAimPoint(w, KedoVector3(0.0f, 0.0f, 0.0f), 2.0f, 8.0f, 0.5f);
    EXPECT_NEAR(a.z, 100.0f - 4.0f, 1e-3f);

    // A ground-speed entry's rates are replaced by a fast turn and its far speed is at least the near.
    TurretDesc desc = Desc(-1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f);
    desc.groundSpeed = 1;
    desc.groundSpeedValues[0] = 6.0f;
    desc.groundSpeedValues[1] = 3.0f;
    TurretPhysics* turret = Turret(desc);
    EXPECT_EQ(turret->GetYawRate(), 1000.0f);
    EXPECT_EQ(turret->GetPitchRate(), 1000.0f);
    EXPECT_EQ(turret->GetNearGroundSpeed(), 6.0f);
    EXPECT_EQ(turret->GetFarGroundSpeed(), 6.0f);
}

TEST_F(TurretTest, ALostTargetIsDroppedInTheSameStepAndTheTurretReturnsToRest) {
    enum Loss { kExplodes, kTurnsInvisible, kDies };
    for (Loss loss : {kExplodes, kTurnsInvisible, kDies}) {
        SCOPED_TRACE(int(loss));
        TurretPhysics* turret = Turret(Desc(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f));
        GameObject* target = Aim(turret, AtYaw(0.5f));
        turret->ApplyDynamics(0.1f);
        ASSERT_EQ(turret->GetTarget(), target);
        EXPECT_NEAR(turret->GetAimYaw(), 0.1f, 1e-6f);
        switch (loss) {
        case kExplodes: {
            // Exploded while the target itself lives on (its death still to come).
            auto* status = new (true) StatusData(StatusDesc{}, nullptr);
            status->Explode();
            target->AttachUserData(status);
            status->Release();
            ASSERT_TRUE(target->IsLive());
            break;
        }
        case kTurnsInvisible:
            target->SetObjectFlags(OBJECT_FLAG_INVISIBLE);
            break;
        case kDies:
            target->Kill();
            break;
        }
        turret->ApplyDynamics(0.1f);
        EXPECT_EQ(turret->GetTarget(), nullptr);
        EXPECT_NEAR(turret->GetAimYaw(), 0.0f, 1e-6f);
        mTarget->Release();
        mTarget = nullptr;
    }
}

TEST_F(TurretTest, ATargetAtTheFireOriginLeavesTheAnglesAlone) {
    TurretPhysics* turret = Turret(Desc(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f));
    turret->SetAngles(0.3f, -0.2f);
    // The fire chain sits where the mount's origin is now, which the rest pose puts at the origin.
    Aim(turret, {0.0f, 0.0f, 0.0f});
    turret->ApplyDynamics(0.1f);
    EXPECT_EQ(turret->GetAimYaw(), 0.3f);
    EXPECT_NEAR(turret->GetAimPitch(), -0.2f, 1e-6f);
}

TEST_F(TurretTest, FirePointsAverageIntoTheFireFrame) {
    TurretPhysics* turret = Turret(Desc(-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f));
    // Two barrels 1 m either side, 2 m and 4 m out along the forward axis.
    KedoObject* left = Child("barrel_l", mNode, {-1.0f, 0.0f, 2.0f});
    KedoObject* right = Child("barrel_r", mNode, {1.0f, 0.0f, 4.0f});
    turret->AddFirePoint(left);
    EXPECT_EQ(turret->GetFirePointCount(), 1);
    EXPECT_NEAR(turret->GetFireOrigin().x, -1.0f, 1e-6f);
    EXPECT_NEAR(turret->GetFireOrigin().z, 0.0f, 1e-6f);
    EXPECT_NEAR(turret->GetMuzzleOffset().z, 2.0f, 1e-6f);
    turret->AddFirePoint(right);
    EXPECT_EQ(turret->GetFirePointCount(), 2);
    // The fire lines' points nearest the origin average to the middle; the offsets along the line
    // average as well.
    EXPECT_NEAR(turret->GetFireOrigin().x, 0.0f, 1e-6f);
    EXPECT_NEAR(turret->GetFireOrigin().z, 0.0f, 1e-6f);
    EXPECT_NEAR(turret->GetMuzzleOffset().z, 3.0f, 1e-6f);
    const KedoQuaternion& q = turret->GetFireRotation();
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);
    turret->AddFirePoint(nullptr);
    EXPECT_EQ(turret->GetFirePointCount(), 2);
}

TEST_F(TurretTest, AClonedTurretKeepsItsSettingsButNotItsState) {
    TurretDesc desc = Desc(-1.0f, 1.0f, 2.0f, -0.5f, 0.5f, 3.0f);
    TurretPhysics* turret = Turret(desc);
    turret->leveling = true;
    turret->SetAngles(0.4f, 0.1f);
    Aim(turret, AtYaw(0.5f));
    turret->ApplyDynamics(0.1f);
    auto* other = new (true) KedoObject("mount");
    other->SetPosition({0.0f, 2.0f, 0.0f});
    auto* copy = static_cast<TurretPhysics*>(turret->CreateClone(other, true));
    EXPECT_EQ(copy->GetYawRate(), 2.0f);
    EXPECT_EQ(copy->GetPitchMax(), 0.5f);
    EXPECT_TRUE(copy->leveling);
    EXPECT_EQ(copy->weaponClass, &TestWeapon());
    EXPECT_EQ(copy->GetAimYaw(), 0.0f);
    EXPECT_EQ(copy->GetTarget(), nullptr);
    EXPECT_EQ(copy->GetRestMatrix().position.y, 2.0f);
    EXPECT_EQ(copy->GetInputPort().GetType(), PORT_TURRET);
    copy->Release();
    other->Release();
}

namespace {

// A weapon class that leads every target 10 m to its right, and remembers what it was asked.
class LeadingWeapon : public WeaponClass {
public:
    LeadingWeapon() : WeaponClass("turrettestleadingweapon") {}
    KedoVector3 GetLeadPosition(const KedoVector3& from, const KedoVector3& targetPosition,
                                const KedoVector3& targetVelocity) const override {
        asked = true;
        askedFrom = from;
        askedTarget = targetPosition;
        (void)targetVelocity;
        return targetPosition + KedoVector3(10.0f, 0.0f, 0.0f);
    }
    mutable bool asked = false;
    mutable KedoVector3 askedFrom{0.0f, 0.0f, 0.0f};
    mutable KedoVector3 askedTarget{0.0f, 0.0f, 0.0f};
};

} // namespace

TEST_F(TurretTest, AimsWhereItsWeaponLeadsTheTarget) {
    static LeadingWeapon weapon;
    TurretPhysics* turret = Turret(Desc(-1.0f, 1.0f, 10.0f, -1.0f, 1.0f, 10.0f));
    turret->weaponClass = &weapon;
    Aim(turret, {0.0f, 0.0f, 50.0f});
    turret->ApplyDynamics(0.1f);
    ASSERT_TRUE(weapon.asked);
    // Asked from the muzzle (the mount's origin without fire points) about the target itself.
    EXPECT_NEAR(DotProduct(weapon.askedFrom, weapon.askedFrom), 0.0f, 1e-8f);
    EXPECT_NEAR(weapon.askedTarget.z, 50.0f, 1e-4f);
    // It turns to the led point, 10 m to the side of the target.
    EXPECT_NEAR(turret->GetAimYaw(), std::atan2(10.0f, 50.0f), 1e-3f);
    EXPECT_NEAR(turret->GetAimPitch(), 0.0f, 1e-3f);
}

TEST_F(TurretTest, TheFireLineFollowsAnglesAndFirePointsChangedBetweenSteps) {
    static LeadingWeapon weapon;
    const TurretDesc desc = Desc(-1.0f, 1.0f, 0.5f, -1.0f, 1.0f, 0.5f);
    // A turret stepped once, then set to other angles and given a second barrel: the muzzle it aims
    // from on its next step is, bit for bit, that of a turret made with both barrels at those angles.
    TurretPhysics* turret = Turret(desc);
    turret->weaponClass = &weapon;
    turret->AddFirePoint(Child("barrel_l", mNode, {-1.0f, 0.2f, 2.0f}));
    Aim(turret, {5.0f, 3.0f, 40.0f});
    turret->ApplyDynamics(0.1f);
    turret->SetAngles(0.3f, -0.2f);
    turret->AddFirePoint(Child("barrel_r", mNode, {1.0f, -0.1f, 3.0f}));
    turret->ApplyDynamics(0.1f);
    const KedoVector3 muzzle = weapon.askedFrom;
    const float yaw = turret->GetAimYaw(), pitch = turret->GetAimPitch();

    TurretPhysics* fresh = Turret(desc);
    fresh->weaponClass = &weapon;
    fresh->AddFirePoint(Child("barrel_l2", mNode, {-1.0f, 0.2f, 2.0f}));
    fresh->AddFirePoint(Child("barrel_r2", mNode, {1.0f, -0.1f, 3.0f}));
    fresh->SetAngles(0.3f, -0.2f);
    Aim(fresh, {5.0f, 3.0f, 40.0f});
    fresh->ApplyDynamics(0.1f);
    EXPECT_EQ(weapon.askedFrom.x, muzzle.x);
    EXPECT_EQ(weapon.askedFrom.y, muzzle.y);
    EXPECT_EQ(weapon.askedFrom.z, muzzle.z);
    EXPECT_EQ(fresh->GetAimYaw(), yaw);
    EXPECT_EQ(fresh->GetAimPitch(), pitch);
    // The muzzle is not where the first step's angles would put it.
    EXPECT_GT(std::fabs(muzzle.y), 1e-3f);
}
