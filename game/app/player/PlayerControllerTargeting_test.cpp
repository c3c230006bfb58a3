// Player targeting in a small physics world: which enemies are listed, which of a unit's target
// points is aimed at, how the lock button moves the lock, scores and the interest, and what is
// dropped when units die.
#include "game/app/player/PlayerController.h"

#include "game/app/player/PlayerControllerFixture_test.h"

#include <gtest/gtest.h>

using namespace playertest;

namespace {

constexpr float kPi = 3.14159265f;

class PlayerTargetingTest : public PlayerControllerTest {
protected:
    void TearDown() override {
        if (savedCamera) gameVisWorld->SetCurrentCamera(savedCamera);
        PlayerControllerTest::TearDown();
    }
    // No camera: the sides of the list volume let everything in.
    void DropCamera() {
        savedCamera = gameVisWorld->GetCurrentCamera();
        gameVisWorld->SetCurrentCamera(nullptr);
    }
    void Press() {
        SIM_CONTROLS in{};
        in.target_lock = true;
        Step(in);
        Step(SIM_CONTROLS{});
    }
    std::vector<GameObject*> Listed() const {
        std::vector<GameObject*> out;
        for (auto* node = controller->GetTargetList().GetFirst(); node; node = node->GetNext())
            out.push_back(node->GetValue().root);
        return out;
    }
    // A target point of the unit at the local position.
    static KedoObject* AddPoint(GameObject* unit, const KedoVector3& local) {
        auto* point = new (true) KedoObject("hp_target");
        point->SetPosition(local);
        point->Attach(unit);
        point->Release();
        return point;
    }

    KedoCamera* savedCamera = nullptr;
};

} // namespace

// Only live, visible enemies ahead of the aim point, inside its range and the view's sides are
// listed; an enemy right behind the aim point never is, however near.
TEST_F(PlayerTargetingTest, ListsOnlyEnemiesAheadInRangeAndInView) {
    struct Case {
        const char* what;
        KedoVector3 position;
        int team;
        unsigned int flags;
        bool exploded;
        bool listed;
    };
    const Case cases[] = {
        {"enemy ahead", {0, 0, 50}, 2, 0, false, true},
        {"enemy right behind", {0, 0, -1}, 2, 0, false, false},
        {"friend ahead", {0, 0, 50}, 1, 0, false, false},
        {"neutral ahead", {0, 0, 50}, 0, 0, false, false},
        {"invisible enemy", {0, 0, 50}, 2, OBJECT_FLAG_INVISIBLE, false, false},
        {"destroyed enemy", {0, 0, 50}, 2, 0, true, false},
        {"enemy in the range query but beyond the range", {45, 0, 95}, 2, 0, false, false},
        {"enemy at the range's edge", {0, 0, 100}, 2, 0, false, true},
        {"enemy inside the view's side", {30, 0, 50}, 2, 0, false, true},
        {"enemy outside the view's side", {40, 0, 50}, 2, 0, false, false},
        {"enemy above the view", {0, 35, 50}, 2, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer();
        GameObject* enemy = AddEnemy("enemy", c.position, c.team);
        enemy->SetObjectFlags(c.flags);
        StatusData::Get(enemy)->exploded = c.exploded;
        Step(SIM_CONTROLS{});
        EXPECT_EQ(Listed(), c.listed ? std::vector<GameObject*>{enemy} : std::vector<GameObject*>{});
        TearDown();
        SetUp();
    }
}

// A unit with target points is aimed at through its nearest point in sight; with every point hidden
// it is not listed at all.
TEST_F(PlayerTargetingTest, HiddenTargetPointsAreSkipped) {
    struct Case {
        const char* what;
        bool wallBeforeNear;
        bool wallBeforeFar;
        int expected; // 0 near, 1 far, -1 not listed
    };
    const Case cases[] = {
        {"both in sight", false, false, 0},
        {"near point hidden", true, false, 1},
        {"both hidden", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer();
        GameObject* enemy = AddEnemy("enemy", {0, 0, 50});
        KedoObject* points[2] = {AddPoint(enemy, {-3, 0, -2}), AddPoint(enemy, {3, 0, 2})};
        auto* ai = new (true) Rv_AiData(enemy);
        // List order does not decide, distance does.
        ai->AddTargetPoint(points[1]);
        ai->AddTargetPoint(points[0]);
        enemy->AttachUserData(ai);
        ai->Release();
        // The rays to (-3, 0, 48) and (3, 0, 52) cross z = 24 at x = -1.5 and x = 1.38.
        if (c.wallBeforeNear)
            Add("wall", {-1.5f, 0, 24}, {0, 0, 0}, {PhysicsManager::kShapeSphere, 0.5f, 1.0f});
        if (c.wallBeforeFar)
            Add("wall", {1.4f, 0, 24}, {0, 0, 0}, {PhysicsManager::kShapeSphere, 0.5f, 1.0f});
        Step(SIM_CONTROLS{});
        if (c.expected < 0) {
            EXPECT_TRUE(Listed().empty());
        } else {
            ASSERT_EQ(Listed(), std::vector<GameObject*>{enemy});
            EXPECT_EQ(controller->GetTargetList().GetFirst()->GetValue().subObject, points[c.expected]);
        }
        TearDown();
        SetUp();
    }
}

// The first press locks what the player aims at; each further press moves the lock to the next
// listed enemy, wrapping from the last to the first. A locked target in sight is the interest even
// when another scores better.
TEST_F(PlayerTargetingTest, LockButtonCyclesThroughTheList) {
    MakePlayer();
    GameObject* left = AddEnemy("left", {-10, 0, 50});
    GameObject* centre = AddEnemy("centre", {0, 0, 50});
    GameObject* right = AddEnemy("right", {10, 0, 50});
    Step(SIM_CONTROLS{});
    const std::vector<GameObject*> listed = Listed();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(controller->GetInterest(), centre);

    Press();
    ASSERT_EQ(controller->GetTarget(), centre);
    const size_t start = size_t(std::find(listed.begin(), listed.end(), centre) - listed.begin());
    for (size_t k = 1; k <= 4; ++k) {
        Press();
        EXPECT_EQ(controller->GetTarget(), listed[(start + k) % 3]) << k;
        EXPECT_EQ(controller->GetInterest(), controller->GetTarget()) << k;
    }
    // Holding the button moves the lock once, on the update where it goes down.
    SIM_CONTROLS in{};
    in.target_lock = true;
    Step(in);
    KedoObject* moved = controller->GetTarget();
    EXPECT_EQ(moved, listed[(start + 5) % 3]);
    Step(in);
    Step(in);
    EXPECT_EQ(controller->GetTarget(), moved);
    (void)left;
    (void)right;
}

// An entry's score is its class's priority × (π/2 − the angle off the aim axis): π/2 straight
// ahead, 0 square to the side.
TEST_F(PlayerTargetingTest, ScoreFallsWithTheAngleOffTheAim) {
    MakePlayer();
    struct Case {
        KedoVector3 position;
        float priority;
        float score;
    };
    const Case cases[] = {
        {{0, 0, 50}, 1.0f, kPi / 2},   {{0, 0, 50}, 2.0f, kPi},      {{50, 0, 50}, 1.0f, kPi / 4},
        {{-50, 0, 50}, 1.0f, kPi / 4}, {{0, 30, 50}, 1.0f, kPi / 2}, {{50, 0, 0}, 1.0f, 0.0f},
        {{-50, 0, 0}, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        GameObject* o = Make("scored", c.position);
        o->SetClass(&EnemyClass());
        EnemyClass().priority = c.priority;
        EXPECT_NEAR(PlayerController::Score({o, o}, KedoMatrix()), c.score, 1e-5f)
            << c.position.x << " " << c.position.z << " priority " << c.priority;
    }
}

// An enemy square to the side is listed and can be locked, but never becomes the interest by
// itself.
TEST_F(PlayerTargetingTest, AnEnemySquareToTheSideIsNeverTheInterest) {
    DropCamera();
    MakePlayer();
    GameObject* side = AddEnemy("side", {50, 0, 0});
    Step(SIM_CONTROLS{});
    ASSERT_EQ(Listed(), std::vector<GameObject*>{side});
    EXPECT_EQ(controller->GetInterest(), nullptr);
    Press();
    EXPECT_EQ(controller->GetTarget(), side);
}

// A unit that dies leaves the list on the next update; a locked target that dies, goes invisible
// or leaves the range is dropped at once, with the interest.
TEST_F(PlayerTargetingTest, DeadUnitsLeaveTheListAndTheLock) {
    struct Case {
        const char* what;
        void (*change)(GameObject*);
    };
    const Case cases[] = {
        {"destroyed", [](GameObject* o) { StatusData::Get(o)->exploded = true; }},
        {"invisible", [](GameObject* o) { o->SetObjectFlags(OBJECT_FLAG_INVISIBLE); }},
        {"out of range",
         [](GameObject* o) {
             o->SetPosition({0, 0, 250});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer();
        GameObject* locked = AddEnemy("locked", {0, 0, 50});
        GameObject* other = AddEnemy("other", {8, 0, 60});
        Step(SIM_CONTROLS{});
        Press();
        ASSERT_EQ(controller->GetTarget(), locked);
        ASSERT_EQ(Listed().size(), 2u);
        c.change(locked);
        Step(SIM_CONTROLS{});
        EXPECT_EQ(controller->GetTarget(), nullptr);
        EXPECT_NE(controller->GetInterest(), locked);
        EXPECT_EQ(Listed(), std::vector<GameObject*>{other});
        TearDown();
        SetUp();
    }
}

// The controller's references on listed and locked units are returned when it is killed.
TEST_F(PlayerTargetingTest, KillReturnsTheReferencesOnTheUnits) {
    MakePlayer();
    GameObject* enemy = AddEnemy("enemy", {0, 0, 50});
    const int before = enemy->GetRefCount();
    Step(SIM_CONTROLS{});
    Press();
    ASSERT_EQ(controller->GetTarget(), enemy);
    EXPECT_GT(enemy->GetRefCount(), before);
    controller->Kill();
    EXPECT_EQ(enemy->GetRefCount(), before);
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_EQ(controller->GetInterest(), nullptr);
}

// The interest of the last update whose unit dies and is freed as it leaves the list is not locked
// by a press in the same update.
TEST_F(PlayerTargetingTest, AFreedInterestIsNeverLocked) {
    MakePlayer();
    GameObject* enemy = AddEnemy("enemy", {0, 0, 50});
    Step(SIM_CONTROLS{});
    ASSERT_EQ(controller->GetInterest(), enemy);
    // Only the list holds the unit now.
    StatusData::Get(enemy)->exploded = true;
    manager->Remove(enemy);
    objects.erase(std::find(objects.begin(), objects.end(), enemy));
    enemy->Release();
    SIM_CONTROLS in{};
    in.target_lock = true;
    Step(in);
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_EQ(controller->GetInterest(), nullptr);
    EXPECT_TRUE(Listed().empty());
}
