// Throwers and thrown blades: the throw with its delay and cost, how long a blade flies out with the
// button released or held, its way back and the catch, how a returning blade slows, the aim of
// straight and ballistic throws, and what a blade does to what it touches.
#include "game/weapons/blades/ThrowerPhysics.h"

#include "engine/core/KedoTime.h"
#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"
#include "game/app/SimControls.h"
#include "game/shell/ShellState.h"
#include "game/weapons/WeaponsFixture_test.h"
#include "game/weapons/blades/ThrowerClass.h"
#include "game/weapons/blades/ThrownClass.h"
#include "game/weapons/blades/ThrownPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kStep = 1.0f / 64.0f;

class ThrowerTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        gShellSettings.mMainPad = 0;
        SetPad(false, 0.0f);
    }
    void TearDown() override {
        SetPad(false, 0.0f);
        for (GameObject* o : mOthers) o->Release();
        mOthers.clear();
        WeaponsTest::TearDown();
    }
    static void SetPad(bool secondary, float steer) {
        SIM_CONTROLS controls{};
        controls.fire_secondary = secondary;
        controls.steer = steer;
        Pack(controls, *NetGame::Turns::GetPad(0));
    }
    static ThrownClass* Blade(const std::string& keys) {
        return KedoCast<ThrownClass>(classtest::MakeClass(
            "thrownblade",
            "[GameObjectClass]\nclassLabel = \"thrown\"\ngeometryName = \"crate.msh\"\n[Physics]\n" + keys,
            gThrown));
    }
    static ThrowerClass* Thrower(const std::string& keys) {
        return KedoCast<ThrowerClass>(classtest::MakeClass(
            "throw", "[GameObjectClass]\nclassLabel = \"thrower\"\n[Physics]\n" + keys, gThrower));
    }
    // A unit in the live-object list carrying "throw" (made before) at "hp_gun" in group 1.
    ThrowerPhysics* Armed(int player = -1,
                          const std::string& status = "[Status]\nmaxHull = 100\nmaxAmmoSecondary = 10\n") {
        CraftClass* cls =
            Craft("[Weapons]\nweaponObj1 = \"hp_gun\" \"throw\" 1 0 0 \"hp_gun\" \"\" \"\"\n" + status);
        if (!cls) return nullptr;
        mUnit = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 7);
        if (!mUnit) return nullptr;
        mUnit->SetPlayerIndex(player);
        gameSimWorld->ObjectAdd(mUnit);
        if (StatusData* s = StatusData::Get(mUnit)) s->ammo[1] = 10.0f;
        KedoObject* node = Node(mUnit, "hp_gun");
        for (KedoObject* child = node ? node->GetChild() : nullptr; child; child = child->GetSibling())
            if (auto* thrower = KedoCast<ThrowerPhysics>(child->GetTransform())) return thrower;
        return nullptr;
    }
    static void Press(ThrowerPhysics* thrower, bool held) {
        thrower->GetInputPort().Push(6, MessagePort::Value(held ? 1 : 0), false);
        thrower->ApplyDynamics(kStep);
    }
    // One step of the blade in flight: its steering and its movement.
    static void Fly(ThrownPhysics* blade) {
        KedoTime::fStep = kStep;
        blade->ApplyDynamics(kStep);
        if (blade->IsLive()) blade->ApplyKinematics(kStep);
    }
    static ThrownPhysics* InFlight(ThrowerPhysics* thrower) {
        GameObject* o = thrower->GetOrdnance();
        return o ? KedoCast<ThrownPhysics>(o->GetTransform()) : nullptr;
    }
    // Seconds until the blade turns back (its life runs out), and until it is gone.
    static std::pair<float, float> Flight(ThrownPhysics* blade, int limit = 2000) {
        blade->AddRef();
        float out = -1.0f, gone = -1.0f;
        for (int i = 1; i <= limit && blade->IsLive(); ++i) {
            Fly(blade);
            if (out < 0.0f && !(blade->GetLifeLeft() > 0.0f)) out = float(i) * kStep;
            if (!blade->IsLive()) gone = float(i) * kStep;
        }
        blade->Release();
        return {out, gone};
    }
    GameObject* Other(const KedoVector3& at, int team) {
        CraftClass* cls = Craft("[Status]\nmaxHull = 100\n", "other");
        GameObject* o = cls ? Build(cls, at, team, unsigned(30 + mOthers.size())) : nullptr;
        if (o) mOthers.push_back(o);
        return o;
    }
    std::vector<GameObject*> mOthers;
};

} // namespace

TEST_F(ThrowerTest, AThrowSpendsOnceAndWaitsItsDelayWithoutABlade) {
    ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 2\n"), nullptr);
    ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\nammoCost = 2\nthrowDelay = 0.25\n"), nullptr);
    ThrowerPhysics* thrower = Armed();
    ASSERT_NE(thrower, nullptr);
    Press(thrower, true);
    EXPECT_TRUE(thrower->IsPending());
    EXPECT_FLOAT_EQ(StatusData::Get(mUnit)->ammo[1], 8.0f);
    // During the delay nothing flies, so the thrower is ready: a hero sees its blade caught at once.
    for (int i = 0; i < 14; ++i) {
        Press(thrower, true);
        EXPECT_TRUE(thrower->IsReady()) << i;
        EXPECT_EQ(thrower->GetOrdnance(), nullptr);
    }
    Press(thrower, true);
    EXPECT_FALSE(thrower->IsPending());
    ASSERT_NE(thrower->GetOrdnance(), nullptr);
    EXPECT_FALSE(thrower->IsReady());
    EXPECT_TRUE(thrower->GetOwner() &&
                (KedoCast<GameObject>(thrower->GetOwner())->GetObjectFlags() & OBJECT_FLAG_INVISIBLE));
    // Held on, nothing more is thrown or spent.
    for (int i = 0; i < 10; ++i) Press(thrower, true);
    EXPECT_FLOAT_EQ(StatusData::Get(mUnit)->ammo[1], 8.0f);
}

TEST_F(ThrowerTest, TheBladeFliesOutWhileTheButtonIsHeldAndThenComesBack) {
    struct Case {
        const char* what;
        int player;
        bool held;
        float out;
    } cases[] = {
        // Released at once: out for the minimum life.
        {"released", 0, false, 0.5f},
        // Held throughout: out for the whole life span.
        {"held", 0, true, 2.0f},
        // A computer-driven thrower has no pad: the minimum life, however the pad is held.
        {"computer", -1, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 2\nlifeMin = 0.5\n"), nullptr);
        ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\n"), nullptr);
        ThrowerPhysics* thrower = Armed(c.player);
        ASSERT_NE(thrower, nullptr);
        SetPad(c.held, 0.0f);
        Press(thrower, true);
        ThrownPhysics* blade = InFlight(thrower);
        ASSERT_NE(blade, nullptr);
        const auto [out, gone] = Flight(blade);
        EXPECT_NEAR(out, c.out, 2.0f * kStep);
        // It comes back and is caught.
        EXPECT_GT(gone, out);
        EXPECT_FALSE(blade->IsLive());
        Press(thrower, false);
        EXPECT_TRUE(thrower->IsReady());
        TearDown();
        SetUp();
    }
}

TEST_F(ThrowerTest, AReturningBladeSlowsAsItArrivesAndIsCaughtWithinTwoUnits) {
    ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 2\nvelocTurn = 8\n"), nullptr);
    ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\n"), nullptr);
    ThrowerPhysics* thrower = Armed(0);
    ASSERT_NE(thrower, nullptr);
    Press(thrower, true);
    ThrownPhysics* blade = InFlight(thrower);
    ASSERT_NE(blade, nullptr);
    GameObject* object = KedoCast<GameObject>(blade->GetOwner());
    auto place = [&](float z, float life) {
        object->SetPosition(KedoVector3(0.0f, 2.5f, z));
        blade->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
        blade->SetLifeLeft(life);
        blade->SetForce(KedoVector3(0.0f, 0.0f, 0.0f));
    };
    // The steering force aims at mass × 100 × dt × (W − V); with V = 0 it shows W.
    struct Case {
        float z;
        float steer;
        float side, forward; // of W, x and z
    } cases[] = {
        {30.0f, 1.0f, 8.0f, -20.0f},                                          // beyond 20: full speeds
        {10.0f, 1.0f, 8.0f * 100.0f / 400.0f, -20.0f},                        // within 20: side × r²/s²
        {4.0f, 1.0f, 8.0f * 16.0f / 400.0f, -20.0f * 16.0f * 16.0f / 400.0f}, // within 5: forward too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        SetPad(false, c.steer);
        place(c.z, -0.1f);
        blade->ApplyDynamics(kStep);
        const KedoVector3 W = blade->GetForce() * (1.0f / (blade->GetMass() * 100.0f * kStep));
        // The frame's front points away from the thrower (+z), so its right is +x.
        EXPECT_NEAR(W.x, c.side, 0.01f);
        EXPECT_NEAR(W.z, c.forward, 0.01f);
    }
    // Within 2 units on the way back: caught without touching.
    place(1.5f, -0.1f);
    blade->ApplyDynamics(kStep);
    EXPECT_FALSE(blade->IsLive());
}

TEST_F(ThrowerTest, ABladeMovingBackStartsItsReturnAtOnceAndOneWithoutThrowerIsRemoved) {
    ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 2\n"), nullptr);
    ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\n"), nullptr);
    ThrowerPhysics* thrower = Armed(0);
    ASSERT_NE(thrower, nullptr);
    SetPad(true, 0.0f);
    Press(thrower, true);
    ThrownPhysics* blade = InFlight(thrower);
    ASSERT_NE(blade, nullptr);
    GameObject* object = KedoCast<GameObject>(blade->GetOwner());
    object->SetPosition(KedoVector3(0.0f, 2.5f, 10.0f));
    blade->SetVelocity(KedoVector3(0.0f, 0.0f, -5.0f)); // bounced back
    blade->ApplyDynamics(kStep);
    EXPECT_LE(blade->GetLifeLeft(), 0.0f);
    // A blade whose thrower is not in the world goes on its next step.
    blade->SetOwnerSeq(999);
    blade->AddRef();
    blade->ApplyDynamics(kStep);
    EXPECT_FALSE(blade->IsLive());
    blade->Release();
}

TEST_F(ThrowerTest, StraightAndBallisticLeads) {
    ASSERT_NE(Blade("velocForward = 10\nlifeSpan = 100\n"), nullptr);
    ThrowerClass* straight = Thrower("ordConfig = \"thrownblade\"\n");
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(straight->IsIndirect());
    // A target 30 ahead crossing at 5: the intercept time solves |d + v t| = 10 t.
    const KedoVector3 from(0.0f, 0.0f, 0.0f), p(0.0f, 0.0f, 30.0f), v(5.0f, 0.0f, 0.0f);
    const float t = 30.0f / std::sqrt(75.0f);
    const KedoVector3 lead = straight->GetLeadPosition(from, p, v);
    EXPECT_NEAR(lead.x, 5.0f * t, 1e-3f);
    EXPECT_NEAR(lead.z, 30.0f, 1e-3f);
    // No class: the target itself.
    straight->ordnance = nullptr;
    EXPECT_EQ(straight->GetLeadPosition(from, p, v).x, 0.0f);

    // Ballistic: the grenade prototype falls.
    classtest::MakeClass(
        "lob", "[GameObjectClass]\nclassLabel = \"thrown\"\n[Physics]\nvelocForward = 20\nlifeSpan = 10\n",
        gThrown);
    for (int high : {0, 1}) {
        SCOPED_TRACE(high);
        static struct Falling : public GameObjectClass {
            Falling() : GameObjectClass("test_falling") {}
            float GetVelocForward() const override { return 20.0f; }
            float GetGravityScale() const override { return 1.0f; }
            float GetLifeSpan() const override { return 10.0f; }
        } falling;
        ThrowerClass* lobber = Thrower("aimHigh = " + std::to_string(high) + "\n");
        ASSERT_NE(lobber, nullptr);
        lobber->ordnance = &falling;
        EXPECT_TRUE(lobber->IsIndirect());
        const KedoVector3 aim = lobber->GetLeadPosition(from, p, v);
        EXPECT_GT(aim.y, 0.0f);
        // Only the low arc leads the target's motion.
        if (high)
            EXPECT_EQ(aim.x, 0.0f);
        else
            EXPECT_GT(aim.x, 0.0f);
        classtest::FlushClasses();
    }
}

TEST_F(ThrowerTest, AnIndirectThrowerWithAnObstacleAtFortyFiveDegreesCannotHit) {
    ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 5\n"), nullptr);
    static struct Falling : public GameObjectClass {
        Falling() : GameObjectClass("test_falling2") {}
        float GetVelocForward() const override { return 20.0f; }
        float GetGravityScale() const override { return 1.0f; }
        float GetLifeSpan() const override { return 10.0f; }
    } falling;
    ThrowerClass* lobber = Thrower("weaponRange = 100\n");
    ASSERT_NE(lobber, nullptr);
    lobber->ordnance = &falling;
    const KedoVector3 from(0.0f, 1.0f, 0.0f), to(0.0f, 1.0f, 50.0f);
    EXPECT_TRUE(lobber->AbleToHit(nullptr, nullptr, from, to));
    // A unit 10 ahead and 10 up sits on the 45-degree line.
    ASSERT_NE(Other({0.0f, 11.0f, 10.0f}, 0), nullptr);
    EXPECT_FALSE(lobber->AbleToHit(nullptr, nullptr, from, to));
    // Out of range never.
    EXPECT_FALSE(lobber->AbleToHit(nullptr, nullptr, from, {0.0f, 1.0f, 150.0f}));
}

TEST_F(ThrowerTest, TheBladeCutsEnemiesOnEveryContactAndSparesAllies) {
    ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 2\ndamageValue = 120\n"), nullptr);
    ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\n"), nullptr);
    ThrowerPhysics* thrower = Armed(0);
    ASSERT_NE(thrower, nullptr);
    Press(thrower, true);
    ThrownPhysics* blade = InFlight(thrower);
    ASSERT_NE(blade, nullptr);
    GameObject* enemy = Other({0.0f, 0.0f, 10.0f}, 2);
    GameObject* ally = Other({5.0f, 0.0f, 10.0f}, 1);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(ally, nullptr);
    KedoTime::fStep = 0.05f;
    for (int i = 0; i < 4; ++i) {
        blade->CollisionCallBack(enemy->GetTransform(), 0.0f, {}, {});
        blade->CollisionCallBack(ally->GetTransform(), 0.0f, {}, {});
    }
    // Damage × the clock's step, each contact: 4 × 120 × 0.05.
    EXPECT_NEAR(StatusData::Get(enemy)->GetHull(), 100.0f - 24.0f, 1e-3f);
    EXPECT_EQ(StatusData::Get(ally)->GetHull(), 100.0f);
    EXPECT_TRUE(blade->IsLive());
    // A deflecting unit seen from the front lets it fly on unharmed.
    StatusData::Get(enemy)->deflecting = true;
    enemy->SetRotation(KedoQuaternion(0.0f, 1.0f, 0.0f, 0.0f)); // facing -z, toward the blade's side
    KedoCast<GameObject>(blade->GetOwner())->SetPosition(KedoVector3(0.0f, 1.0f, 5.0f));
    blade->CollisionCallBack(enemy->GetTransform(), 0.0f, {}, {});
    EXPECT_NEAR(StatusData::Get(enemy)->GetHull(), 76.0f, 1e-3f);
}

TEST_F(ThrowerTest, AThrowerWithoutOrdnanceOrStatusThrowsNothing) {
    ASSERT_NE(Thrower("ammoCost = 1\n"), nullptr);
    ThrowerPhysics* thrower = Armed();
    ASSERT_NE(thrower, nullptr);
    Press(thrower, true);
    Press(thrower, true);
    // Spent and triggered, but nothing flies.
    EXPECT_FLOAT_EQ(StatusData::Get(mUnit)->ammo[1], 9.0f);
    EXPECT_EQ(thrower->GetOrdnance(), nullptr);
    EXPECT_TRUE(thrower->IsReady());
    TearDown();
    SetUp();
    ASSERT_NE(Blade("velocForward = 20\n"), nullptr);
    ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\n"), nullptr);
    thrower = Armed();
    ASSERT_NE(thrower, nullptr);
    mUnit->RemoveUserData(StatusData::kUserDataId);
    Press(thrower, true);
    EXPECT_FALSE(thrower->IsPending());
    EXPECT_EQ(thrower->GetOrdnance(), nullptr);
}

TEST_F(ThrowerTest, ASeekingBladeTurnsTowardTheTargetAsSeenFromItself) {
    // The thrower stands 100 to the +x side of the world's origin and throws along +z; a target a
    // little to the blade's -x side lies ahead. Seen from the blade it is on the -x side, seen from
    // the origin on the +x side.
    for (float side : {-3.0f, 3.0f}) {
        SCOPED_TRACE(side);
        ASSERT_NE(Blade("velocForward = 20\nlifeSpan = 2\nvelocSeek = 10\n"), nullptr);
        ASSERT_NE(Thrower("ordConfig = \"thrownblade\"\n"), nullptr);
        ThrowerPhysics* thrower = Armed(0);
        ASSERT_NE(thrower, nullptr);
        mUnit->SetPosition({100.0f, 0.0f, 0.0f});
        SetPad(true, 0.0f);
        Press(thrower, true);
        ThrownPhysics* blade = InFlight(thrower);
        ASSERT_NE(blade, nullptr);
        for (int i = 0; i < 10; ++i) Fly(blade);
        const KedoVector3 B = blade->GetOwner()->GetPosition();
        ASSERT_GT(B.z, 2.0f);
        ASSERT_NEAR(B.x, 100.0f, 0.5f);
        GameObject* target = Other(B + KedoVector3(side, 0.0f, 10.0f), 2);
        ASSERT_NE(target, nullptr);
        blade->GetInputPort().PushObj(OrdnancePhysics::kTargetChannel, target);
        for (int i = 0; i < 6; ++i) Fly(blade);
        ASSERT_EQ(blade->GetTarget(), target);
        const float vx = blade->GetVelocity().x;
        EXPECT_TRUE(side < 0.0f ? vx < 0.0f : vx > 0.0f) << vx;
        TearDown();
        SetUp();
    }
}
