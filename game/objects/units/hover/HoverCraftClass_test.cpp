// Hover classes read from class files: the side-acceleration fall-back, the prototype's values for a
// file without keys, both labels, the height offset, and the physics every built craft gets.
#include "game/objects/units/hover/HoverCraftClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/KedoVideo.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/hover/HoverPhysics.h"
#include "game/objects/units/hover/HoverPoseGrid.h"
#include "game/objects/units/walker/EffectorPosesTestSupport_test.h"

namespace {

class HoverCraftClassTest : public ObjectsTest {
protected:
    HoverCraftClass* Class(const std::string& text, const char* name = "testhover") {
        return static_cast<HoverCraftClass*>(
            classtest::MakeClass(name, "[GameObjectClass]\nclassLabel = \"hover\"\n" + text, gHoverCraft));
    }
};

} // namespace

TEST_F(HoverCraftClassTest, SideAccelerationFallsBackOnlyWhenNegative) {
    Start();
    struct Case {
        const char* keys;
        float strafe, strafeFly;
    } const cases[] = {
        {"", 25.0f, 0.0f},
        {"accelThrust = 40\n", 40.0f, 0.0f},
        {"accelStrafe = 0\n", 0.0f, 0.0f},
        {"accelThrust = 40\naccelStrafe = 10\n", 10.0f, 0.0f},
        {"accelStrafe = -2\naccelThrustFly = 12\n", 25.0f, 12.0f},
        {"accelStrafeFly = 0\naccelThrustFly = 12\n", 25.0f, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        HoverCraftClass* cls =
            Class(std::string("[Physics]\n") + c.keys, ("fallback" + std::to_string(n++)).c_str());
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->tuning.accelStrafe, c.strafe) << c.keys;
        EXPECT_EQ(cls->tuning.accelStrafeFly, c.strafeFly) << c.keys;
    }
}

TEST_F(HoverCraftClassTest, FileWithoutKeysGivesThePrototypesCraft) {
    Start();
    HoverCraftClass* cls = Class("");
    ASSERT_NE(cls, nullptr);
    HoverTuning expected;
    expected.accelStrafe = expected.accelThrust;
    expected.accelStrafeFly = expected.accelThrustFly;
#define KEDO_EXPECT_FIELD(name, value) EXPECT_EQ(cls->tuning.name, expected.name) << #name;
    KEDO_HOVER_TUNING(KEDO_EXPECT_FIELD)
#undef KEDO_EXPECT_FIELD
    EXPECT_EQ(cls->GetCategory(), 1);
    EXPECT_EQ(cls->animLoop, nullptr);
    EXPECT_EQ(cls->animFin, nullptr);
    EXPECT_EQ(cls->animMove, nullptr);
    for (SoundClass* entry : cls->sounds) {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetSound(), nullptr);
    }
    // The template drives a hover physics made from these values; so does every craft built.
    auto* physics = KedoCast<HoverPhysics>(cls->GetMesh()->GetTransform());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetSetAltitude(), 1.7f);
    EXPECT_EQ(physics->GetTopSpeed(), 50.0f);
    EXPECT_TRUE(physics->CanStrafe());
    EXPECT_TRUE(physics->CanMoveFollowingPop());
    EXPECT_EQ(physics->GetSavedTopSpeed(), 50.0f);
    GameObject* craft = Build(cls, {0.0f, 10.0f, 0.0f});
    ASSERT_NE(craft, nullptr);
    auto* built = KedoCast<HoverPhysics>(craft->GetTransform());
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built, physics);
    EXPECT_EQ(built->GetTuning().velocReverse, 35.0f);
    for (int i = 0; i < HoverPhysics::kSoundSlots; ++i) EXPECT_NE(built->GetHoverSound(i), nullptr);
    craft->Release();
}

TEST_F(HoverCraftClassTest, BothLabelsMakeHoverClasses) {
    Put("plainhover.odf", "[GameObjectClass]\nclassLabel = \"hover\"\n[Physics]\nvelocForward = 30\n");
    Put("aihover.odf", "[GameObjectClass]\nclassLabel = \"Rv_Hover\"\n[Physics]\nsetAltitude = 2.5\n");
    Start();
    auto* plain = KedoCast<HoverCraftClass>(GameObjectClass::Find("plainhover"));
    auto* ai = KedoCast<HoverCraftClass>(GameObjectClass::Find("aihover"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(plain->tuning.velocForward, 30.0f);
    EXPECT_EQ(ai->tuning.setAltitude, 2.5f);
    EXPECT_EQ(ai->GetParent(), &gRv_HoverCraftClass);
}

TEST_F(HoverCraftClassTest, HeightOffsetIsHoverHeightLessHalfHeight) {
    Start();
    HoverCraftClass* bare = Class("[Physics]\nsetAltitude = 2\n", "bare");
    EXPECT_EQ(bare->GetHeightOffset(), 2.0f);
    HoverCraftClass* buggy = Class("geometryName = \"buggy.gcm\"\n", "buggy1");
    const float half = buggy->GetMesh()->GetDimensions().y;
    ASSERT_GT(half, 0.0f);
    EXPECT_NEAR(buggy->GetHeightOffset(), 1.7f - half, 1e-6f);
    HoverCraftClass* level = Class(
        "geometryName = \"buggy.gcm\"\n[Physics]\nsetAltitude = " + std::to_string(half) + "\n", "buggy2");
    EXPECT_NEAR(level->GetHeightOffset(), 0.0f, 1e-5f);
}

namespace {

// The demo buggy as a hover craft: its mesh and the skeleton and cycles beside it.
class HoverAnimationTest : public HoverCraftClassTest {
protected:
    void SetUp() override {
        HoverCraftClassTest::SetUp();
        Put("buggy.anm", Demo("Meshes/buggy.anm"));
        Start();
    }
    HoverCraftClass* Buggy(const char* animations, const char* name) {
        return Class(std::string("geometryName = \"buggy.msh\"\n[Animations]\n") + animations, name);
    }
    static KedoAnimation* Cached(HoverCraftClass* cls, const char* name) {
        return cls->GetAnimations().FindItem(int(CalcLowerCRC(name, 0)));
    }
};

} // namespace

TEST_F(HoverAnimationTest, LoopedGridAndMoveAreRebasedCopies) {
    HoverCraftClass* cls =
        Buggy("animLoop = \"hover_loop\"\nanimFin = \"hover_fin\"\nanimMove = \"hover_move\"\n", "looped");
    KedoAnimation* fin = Cached(cls, "hover_fin");
    KedoAnimation* move = Cached(cls, "hover_move");
    ASSERT_NE(fin, nullptr);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(cls->animLoop, Cached(cls, "hover_loop"));
    ASSERT_NE(cls->animFin, nullptr);
    ASSERT_NE(cls->animMove, nullptr);
    EXPECT_NE(cls->animFin, fin);
    EXPECT_NE(cls->animMove, move);
    for (int s = 0; s < cls->animFin->GetCount(); ++s) {
        const KedoVector3 p = HoverPoseGrid::DecodePosition((*cls->animFin)[s], 4);
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, 0.0f, 1e-4f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
        EXPECT_NEAR(HoverPoseGrid::DecodeRotation((*cls->animFin)[s], 4).w, 1.0f, 1e-4f);
        // The cache keeps each bone's place under the body: the fins at the tail, the cabin ahead.
        const float place = (*fin)[s].nameCRC == CalcLowerCRC("cabin", 0) ? -0.2f : -1.8f;
        EXPECT_NEAR(HoverPoseGrid::DecodePosition((*fin)[s], 4).z, place, 1e-3f);
        // The move animation's shiver is now about the neutral pose.
        EXPECT_NEAR(HoverPoseGrid::DecodePosition((*cls->animMove)[s], 0).z, 0.0f, 1e-3f);
    }
}

TEST_F(HoverAnimationTest, GridWithoutLoopKeepsAbsolutePoses) {
    HoverCraftClass* cls = Buggy("animFin = \"hover_fin\"\n", "absolute");
    EXPECT_EQ(cls->animFin, Cached(cls, "hover_fin"));
    EXPECT_EQ(cls->animLoop, nullptr);
    EXPECT_EQ(cls->animMove, nullptr);
}

TEST_F(HoverAnimationTest, FullThrottleShowsGridKeySevenExactly) {
    HoverCraftClass* cls = Buggy("animFin = \"hover_fin\"\n", "grid");
    GameObject* craft = Build(cls, {0.0f, 50.0f, 0.0f});
    auto* physics = KedoCast<HoverPhysics>(craft->GetTransform());
    ASSERT_NE(physics, nullptr);
    KedoEffectorChannel* base = physics->GetChannel(HoverPhysics::kAnimBase);
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(physics->GetChannel(HoverPhysics::kAnimMove), nullptr);
    ASSERT_EQ(physics->GetChannel(HoverPhysics::kAnimAim), nullptr);
    ASSERT_NE(physics->GetChannel(HoverPhysics::kAnimWeapon), nullptr);
    ASSERT_NE(physics->GetChannel(HoverPhysics::kAnimUser), nullptr);
    PhysicsManager::sCurrentPrio = 2;
    struct Case {
        float steer;
        int key;
    } const cases[] = {{0.0f, 7}, {1.0f, 8}, {-1.0f, 6}};
    for (const Case& c : cases) {
        physics->GetInputPort().Push(0, 1.0f);
        physics->GetInputPort().Push(3, c.steer);
        // A fifth of a second: the smoothing (5 a second) reaches the controls in one step.
        physics->ApplyDynamics(0.2f);
        for (int i = 0; i < base->GetPoseCount(); ++i) {
            const KedoKeyFrameSet& set = (*cls->animFin)[i];
            const KedoVector3 p = HoverPoseGrid::DecodePosition(set, c.key);
            EXPECT_EQ(base->GetPose(i).position.x, p.x) << c.key;
            EXPECT_EQ(base->GetPose(i).position.y, p.y) << c.key;
            EXPECT_EQ(base->GetPose(i).position.z, p.z) << c.key;
        }
    }
    craft->Release();
}

TEST_F(HoverAnimationTest, GridWithoutNineKeysIsNotRebased) {
    // The move cycle as the grid: five keys a set.
    HoverCraftClass* cls =
        Buggy("animLoop = \"hover_loop\"\nanimFin = \"hover_move\"\nanimMove = \"hover_fin\"\n", "short");
    EXPECT_EQ(cls->animFin, Cached(cls, "hover_move"));
    EXPECT_EQ(cls->animMove, Cached(cls, "hover_fin"));
    // Its crafts pose nothing from it and come to no harm.
    GameObject* craft = Build(cls, {0.0f, 50.0f, 0.0f});
    auto* physics = KedoCast<HoverPhysics>(craft->GetTransform());
    ASSERT_NE(physics, nullptr);
    PhysicsManager::sCurrentPrio = 2;
    physics->GetInputPort().Push(0, 1.0f);
    physics->ApplyDynamics(0.2f);
    craft->Release();
}

TEST_F(HoverAnimationTest, MoveAnimationBlendsInWithSpeed) {
    HoverCraftClass* cls =
        Buggy("animLoop = \"hover_loop\"\nanimFin = \"hover_fin\"\nanimMove = \"hover_move\"\n[Physics]\n"
              "velocForward = 20\n",
              "moving");
    HoverCraftClass* still = Buggy("animMove = \"hover_move\"\n[Physics]\nvelocForward = 0\n", "nospeed");
    PhysicsManager::sCurrentPrio = 2;
    struct Case {
        HoverCraftClass* cls;
        float speed, weight;
    } const cases[] = {
        {cls, 0.0f, 0.0f}, {cls, 10.0f, 0.25f}, {cls, 40.0f, 1.0f}, {still, 0.0f, 0.0f}, {still, 5.0f, 1.0f}};
    for (const Case& c : cases) {
        GameObject* craft = Build(c.cls, {0.0f, 50.0f, 0.0f});
        auto* physics = KedoCast<HoverPhysics>(craft->GetTransform());
        ASSERT_NE(physics, nullptr);
        KedoEffectorChannel* move = physics->GetChannel(HoverPhysics::kAnimMove);
        ASSERT_NE(move, nullptr);
        // The additive flag follows whether there is a grid to lay the move animation onto.
        EXPECT_EQ(move->GetPose(0).additive, c.cls == cls ? 1 : 0);
        physics->SetVelocity(KedoVector3(0.0f, 0.0f, c.speed));
        physics->ApplyDynamics(0.0f);
        for (int i = 0; i < move->GetPoseCount(); ++i) {
            EXPECT_NEAR(move->GetPose(i).weight, c.weight, 1e-5f) << c.speed;
            EXPECT_EQ(move->GetPose(i).enabled != 0, c.weight > 0.0f) << c.speed;
        }
        craft->Release();
    }
}

// Without drawing, the fins (free effectors on plain leaves that only draw, named by the class for
// nothing) are neither sampled, blended nor solved: their nodes stay as they were, while the cabin
// (something hangs below it) is posed bit for bit as on a craft that draws. A fin that comes to be
// read (something hung below it), and every node once drawing returns, is posed at the next step
// exactly as on a craft that always drew: with the grid laid over the loop, with the grid alone,
// with a fin the class names, and with a fin whose moves come to be watched.
TEST_F(HoverAnimationTest, WithoutDrawingTheFinsAreLeftUntilRead) {
    using Pose = EffectorNodePose;
    auto poses = EffectorNodePoses;
    auto same = SameBits;
    auto index = EffectorIndex;
    constexpr int kSteps = 60, kHang = 25;
    const std::string looped =
        "animLoop = \"hover_loop\"\nanimFin = \"hover_fin\"\nanimMove = \"hover_move\"\n";
    const struct {
        const char* what;
        const char* name;
        std::string text;
        bool hang;  // something is hung below fin_r after kHang steps
        bool watch; // or fin_r's moves are watched from then on
    } cases[] = {
        {"grid over the loop", "unreadlooped", looped, false, false},
        {"grid alone", "unreadgrid", "animFin = \"hover_fin\"\n", false, false},
        {"something hung below a fin", "unreadhung", looped, true, false},
        {"a fin the class names", "unreadnamed", looped + "eyePoint = \"fin_l\"\n", false, false},
        {"a fin watched", "unreadwatched", looped, false, true},
    };
    struct Watcher : KedoObject::PositionWatcher {
        void PositionChanged(KedoObject*) override {}
    } watcher;
    PhysicsManager::sCurrentPrio = 2;
    for (const auto& c : cases) {
        HoverCraftClass* cls = Buggy((c.text + "[Physics]\nvelocForward = 20\n").c_str(), c.name);
        ASSERT_NE(cls, nullptr);
        std::vector<std::vector<Pose>> drawn;
        for (const bool drawing : {true, false}) {
            GameObject* craft = Build(cls, {drawing ? 100.0f : -100.0f, 50.0f, 0.0f});
            auto* p = KedoCast<HoverPhysics>(craft->GetTransform());
            ASSERT_NE(p, nullptr);
            const int finL = index(p, "fin_l"), finR = index(p, "fin_r"), cabin = index(p, "cabin");
            ASSERT_TRUE(finL >= 0 && finR >= 0 && cabin >= 0);
            const bool leftNamed = c.text.find("eyePoint") != std::string::npos;
            const std::vector<Pose> start = poses(p);
            for (int i = 0; i <= kSteps; ++i) {
                if (c.hang && i == kHang) {
                    auto* below = new (true) KedoObject("flap");
                    below->Attach(p->GetSkeleton()->GetEffector(finR).object);
                    below->Release();
                }
                if (c.watch && i == kHang)
                    p->GetSkeleton()->GetEffector(finR).object->SetPositionWatcher(&watcher);
                // The last step is drawn either way.
                KedoVideo::SetDrawing(drawing || i == kSteps);
                p->GetInputPort().Push(0, std::sin(0.1f * float(i)));
                p->GetInputPort().Push(3, std::cos(0.07f * float(i)));
                p->SetVelocity(KedoVector3(0.0f, 0.0f, 0.5f * float(i)));
                p->ApplyDynamics(1.0f / 60.0f);
                KedoVideo::SetDrawing(true);
                const std::vector<Pose> now = poses(p);
                if (drawing) {
                    drawn.push_back(now);
                    continue;
                }
                const std::vector<Pose>& then = drawn[size_t(i)];
                for (int e = 0; e < int(now.size()); ++e) {
                    const bool left = i < kSteps && ((e == finL && !leftNamed) ||
                                                     (e == finR && !((c.hang || c.watch) && i >= kHang)));
                    EXPECT_TRUE(same(now[size_t(e)], left ? start[size_t(e)] : then[size_t(e)]))
                        << c.what << " step " << i << " node " << e;
                }
            }
            if (c.watch) p->GetSkeleton()->GetEffector(finR).object->SetPositionWatcher(nullptr);
            // The fins did move in the drawn run.
            if (drawing) {
                for (int e : {finL, finR})
                    EXPECT_FALSE(same(drawn[kSteps / 2][size_t(e)], start[size_t(e)]))
                        << c.what << " node " << e;
            }
            craft->Release();
        }
    }
}

// A craft whose channels hold still (no loop, grid or move animation) keeps its last mix rather
// than mixing again; after every step the primary poses must be what mixing the channels now
// gives, bit for bit: at rest, while a user animation fades in, plays and fades out, once it has
// ended, and as poses go unread and are read again.
TEST_F(HoverAnimationTest, KeptMixIsTheMixOfTheChannels) {
    HoverCraftClass* cls = Buggy("", "stillmix");
    ASSERT_NE(cls, nullptr);
    PhysicsManager::sCurrentPrio = 2;
    GameObject* craft = Build(cls, {0.0f, 50.0f, 0.0f});
    auto* p = KedoCast<HoverPhysics>(craft->GetTransform());
    ASSERT_NE(p, nullptr);
    KedoMultiChannelSkeleton* s = p->GetSkeleton();
    ASSERT_GT(s->GetEffectorCount(), 0);
    ASSERT_NE(p->GetChannel(HoverPhysics::kAnimUser), nullptr);
    int changed = 0;
    std::vector<KedoEffectorPose> last;
    for (int i = 0; i < 150; ++i) {
        if (i == 10) {
            p->GetInputPort().Push(10, MessagePort::Value(CalcLowerCRC("hover_move", 0)), false);
            p->GetInputPort().Push(11, 1.0f);
            p->GetInputPort().Push(12, MessagePort::Value(2), false);
        }
        KedoVideo::SetDrawing(i < 60 || i > 100);
        p->ApplyDynamics(1.0f / 30.0f);
        KedoVideo::SetDrawing(true);
        std::vector<KedoEffectorPose> kept;
        for (int e = 0; e < s->GetEffectorCount(); ++e) kept.push_back(s->GetPrimaryChannel().GetPose(e));
        s->MixChannels();
        const uint32_t unread = s->GetUnread();
        for (int e = 0; e < s->GetEffectorCount(); ++e) {
            if (unread >> e & 1u) continue;
            const KedoEffectorPose& now = s->GetPrimaryChannel().GetPose(e);
            EXPECT_EQ(std::memcmp(&now.position, &kept[size_t(e)].position, sizeof now.position), 0)
                << "step " << i << " effector " << e;
            EXPECT_EQ(std::memcmp(&now.rotation, &kept[size_t(e)].rotation, sizeof now.rotation), 0)
                << "step " << i << " effector " << e;
            if (!last.empty() &&
                (std::memcmp(&now.rotation, &last[size_t(e)].rotation, sizeof now.rotation) != 0 ||
                 std::memcmp(&now.position, &last[size_t(e)].position, sizeof now.position) != 0))
                ++changed;
        }
        last = kept;
    }
    // The user animation did move the poses.
    EXPECT_GT(changed, 0);
    craft->Release();
}
