// The physics base: neutral answers, the owner after Build, the input port and the collision
// switches.
#include "game/objects/model/Physics.h"

#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

namespace {

using classtest::MakeClass;

class PhysicsTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        Start();
    }
};

} // namespace

TEST_F(PhysicsTest, TheBaseAnswersNeutrally) {
    GameObjectClass* cls = MakeClass("neutral", "[GameObjectClass]\n");
    // This is the physics on the class's own mesh, asked before any object is built from the
    // class.
    Physics* p = cls->GetMesh()->GetPhysics();
    ASSERT_NE(p, nullptr);
    // Each control is set to 0, whatever was there (a sum could hide +1 and -1).
    const KedoVector3 v(1, 2, 3);
    for (int form = 0; form < 2; ++form) {
        float controls[4] = {9.0f, -9.0f, 9.0f, -9.0f};
        // The four names refer to the elements of the array, so what the calls write through them
        // is what the loop below checks.
        auto& [throttle, strafe, pitch, steer] = controls;
        if (form == 0)
            p->CalcControls(v, v, v, throttle, strafe, pitch, steer);
        else
            p->CalcControlsFromDest(v, 1.0f, v, throttle, strafe, pitch, steer);
        // The form in the message tells which call failed: 0 for CalcControls, 1 for
        // CalcControlsFromDest.
        for (float control : controls) EXPECT_EQ(control, 0.0f) << form;
    }
    const float answers[] = {p->GetCenterHeightAboveGround(),
                             p->GetTopSpeed(),
                             p->GetBrakingDist(10.0f),
                             p->GetThrot(),
                             p->GetStrafe(),
                             p->GetPitch(),
                             p->GetSteer(),
                             p->GetSetAltitude(),
                             p->GetMaxAltitude(),
                             p->GetFlyRatio()};
    for (float answer : answers) EXPECT_EQ(answer, 0.0f);
    const bool flags[] = {p->CanStrafe(),   p->CanMoveFollowingPop(),
                          p->TurnsSlowly(), p->Follows3DPaths(),
                          p->GetJump(),     p->GetCrouch()};
    for (bool flag : flags) EXPECT_FALSE(flag);
    EXPECT_EQ(p->GetDeployState(), 0);
    // The one yes among the neutral answers: a kind that has nothing to wait for counts as ready.
    EXPECT_TRUE(p->IsReady());
    EXPECT_TRUE(p->IsTypeID(Physics::rtti));
    EXPECT_TRUE(p->IsTypeID(KedoRigidBody::rtti));
    EXPECT_EQ(p->GetClass(), cls);
}

TEST_F(PhysicsTest, TuningSettersOfValuesTheKindLacksChangeNothing) {
    // A kind that keeps only its forward speed.
    class SpeedPhysics : public Physics {
    public:
        using Physics::Physics;
        void SetVelocForward(float value) override { velocForward = value; }
        float GetTopSpeed() const override { return velocForward; }
        float velocForward = 0.0f;
    };
    GameObjectClass* cls = MakeClass("tuned", "[GameObjectClass]\n");
    GameObject* o = Build(cls);
    auto* p = new (true) SpeedPhysics(o, KedoRigidBodyDesc{1.0f}, *cls);
    o->AttachTransform(p);
    p->Release();
    p->SetVelocity(KedoVector3(1, 2, 3));
    // Mass and flags are read before the setters run, so the checks below compare with this body's
    // own values and not with assumed defaults.
    const float mass = p->GetMass();
    const uint32_t bodyFlags = p->GetFlags();
// The list macro applies this to each tuning name it holds, pasting the name after Set:
// VelocForward becomes p->SetVelocForward(42.0f). A setter added to the list is thus covered here
// without a change to the test.
#define KEDO_CALL_SETTER(Name) p->Set##Name(42.0f);
    KEDO_PHYSICS_TUNING(KEDO_CALL_SETTER)
#undef KEDO_CALL_SETTER
    EXPECT_FLOAT_EQ(p->velocForward, 42.0f);
    EXPECT_FLOAT_EQ(p->GetTopSpeed(), 42.0f);
    // The velocity was (1, 2, 3) before the setters, so a y of 2 shows that none of them wrote 42
    // over it.
    EXPECT_FLOAT_EQ(p->GetVelocity().y, 2.0f);
    EXPECT_FLOAT_EQ(p->GetMass(), mass);
    EXPECT_EQ(p->GetFlags(), bodyFlags);
    EXPECT_EQ(p->GetMaxAltitude(), 0.0f);
    o->Release();
}

TEST_F(PhysicsTest, AfterBuildTheOwnerIsTheBuiltObject) {
    GameObjectClass* cls = MakeClass("owned", "[GameObjectClass]\n");
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.ownerSeq = 77;
    desc.velocity = KedoVector3(0, 0, 4);
    desc.spin = KedoVector3(0, 1, 0);
    GameObject* o = cls->Build(desc);
    Physics* p = o->GetPhysics();
    ASSERT_NE(p, nullptr);
    // The object must have a physics of its own. Sharing the mesh's would let objects of one class
    // overwrite each other's owner and velocity.
    EXPECT_NE(p, cls->GetMesh()->GetPhysics());
    EXPECT_EQ(p->GetOwnerObject(), o);
    EXPECT_EQ(p->GetOwner(), o);
    EXPECT_EQ(p->GetOwnerSeq(), 77u);
    EXPECT_EQ(p->GetInputPort().GetObject(), o);
    EXPECT_EQ(p->GetInputPort().GetType(), PORT_PHYSICS);
    EXPECT_EQ(p->GetInputPort().GetCapacity(), 28);
    EXPECT_FLOAT_EQ(p->GetVelocity().z, 4.0f);
    EXPECT_FLOAT_EQ(p->GetOmega().y, 1.0f);
    // Building must not leave its mark on the class's mesh: the physics there still has no owner.
    EXPECT_EQ(cls->GetMesh()->GetPhysics()->GetOwnerObject(), nullptr);
    o->Release();
}

TEST_F(PhysicsTest, MessagesTheKindDidNotTakeAreDroppedAtTheEndOfTheStep) {
    GameObjectClass* cls = MakeClass("steered", "[GameObjectClass]\n");
    GameObject* o = Build(cls);
    MessagePort& port = o->GetPhysics()->GetInputPort();
    port.Push(0, 1.0f);
    port.Push(3, -0.5f);
    GameObject* target = Build(cls);
    // The count is taken before the push, so the checks measure the change and do not depend on
    // how many references Build leaves.
    const int held = target->GetRefCount();
    port.PushObj(13, target);
    EXPECT_EQ(target->GetRefCount(), held + 1); // the port holds the queued object
    EXPECT_EQ(port.GetCount(), 3);
    // The base takes none of the three messages, so a single step has to empty the port and let go
    // of the queued object.
    o->GetPhysics()->ApplyDynamics(1.0f / 60.0f);
    EXPECT_EQ(port.GetCount(), 0);
    EXPECT_EQ(target->GetRefCount(), held); // the queued reference went with the message
    target->Release();
    o->Release();
}

TEST_F(PhysicsTest, TheClassSwitchesSetTheBodyFlags) {
    struct Case {
        const char* text;
        uint32_t flags;
    };
    // Read against the first case, where nothing is switched off: collisionGenerator = 0 takes
    // away kDynamic, applyDynamics = 0 and movablePhysics = 0 together take away kActive and
    // kPushable, and the last case adds collisionRecipient = 0, which takes away kCollidable as
    // well.
    const Case cases[] = {
        {"", KedoTransform::kActive | KedoTransform::kDynamic | KedoTransform::kCollidable |
                 KedoTransform::kPushable},
        {"collisionGenerator = 0\n",
         KedoTransform::kActive | KedoTransform::kCollidable | KedoTransform::kPushable},
        {"applyDynamics = 0\nmovablePhysics = 0\n", KedoTransform::kDynamic | KedoTransform::kCollidable},
        {"collisionRecipient = 0\ncollisionGenerator = 0\napplyDynamics = 0\nmovablePhysics = 0\n", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The counter gives every case a class name of its own, switches0 to switches3, so no case
        // reuses another's class.
        GameObjectClass* cls =
            MakeClass(("switches" + std::to_string(n++)).c_str(), std::string("[Physics]\n") + c.text);
        // Only these four flags are compared; others the body may carry do not affect the result.
        const uint32_t mask = KedoTransform::kActive | KedoTransform::kDynamic | KedoTransform::kCollidable |
                              KedoTransform::kPushable;
        EXPECT_EQ(cls->GetMesh()->GetPhysics()->GetFlags() & mask, c.flags);
    }
}

TEST_F(PhysicsTest, TheFixedStepRunsWholeTicks) {
    GameObjectClass* cls = MakeClass("mover", "[GameObjectClass]\n[Physics]\ncollisionSize = 1 1 1 2\n");
    GameObjectDescriptor desc;
    desc.cls = cls;
    desc.velocity = KedoVector3(6, 0, 0);
    GameObject* o = cls->Build(desc);
    PhysicsManager::Get()->Update(0.5f / 60.0f); // less than a tick: nothing moves
    EXPECT_FLOAT_EQ(o->GetPosition().x, 0.0f);
    // The half tick left from the first call is carried over: 0.5 + 1.5 = 2 ticks, and at speed 6
    // that is 6 * 2 / 60 = 0.2. If the remainder were lost, only one whole tick would run and x
    // would be 0.1.
    PhysicsManager::Get()->Update(1.5f / 60.0f); // two ticks in all
    EXPECT_NEAR(o->GetPosition().x, 6.0f * 2.0f / 60.0f, 1e-4f);
    o->Release();
}
