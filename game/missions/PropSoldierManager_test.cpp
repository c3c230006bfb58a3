/*
 * Drives the prop battle through the manager's static tables, reading and overwriting soldiers,
 * craft, timers and shooter indices directly to set up exact situations. Each test gets a new
 * world with flat terrain and a fixed random seed, then advances the battle with Update or calls a
 * single step such as UpdateFlyer, FlyerShot or Render. Because the tables are static, the fixture
 * resets them around each test, and loops over cases call Release first so that ids start again at
 * 1. Way points come from path files built in memory, and drawing is checked through a sprite
 * cache made by a fake video device.
 */
#include "game/missions/PropSoldierManager.h"

#include "engine/core/KedoRand.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/RenderFakes_test.h"
#include "game/ai/paths/PathFileFixture_test.h"
#include "game/ai/paths/PathList.h"
#include "game/app/GameWorlds.h"
#include "game/environment/terrain/TerrainTestWorld_test.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/views/GameCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using M = PropSoldierManager;
// Twenty turns make one second, so an army with speed 10 moves half a unit per turn.
constexpr float kStep = 0.05f;

// A sprite cache whose sheet has 16 frames, made by the recording device below.
class SoldierVideo : public SizedSurfaceVideo {
public:
    KedoSpriteCache* CreateSpriteCache(const char* texture, float width, float height) override {
        return new (false) KedoSpriteCache(this, texture, width, height);
    }
};

// A flat world terrain at height 0 and an empty simulation world; the tables built once.
class PropSoldierTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        // A fixed seed makes soldier placement, goals and shots the same in each run of a test.
        KedoSeed(12345);
        gameSimWorld = new GameSimWorld("");
        terrain = new (true) terraintest::FunctionTerrain;
        gameSimWorld->terrain = terrain;
        M::OneTimeInit();
        // The shooter indices and the respawn timer are static and would otherwise carry over from
        // the test before, which would shift the sequences checked below.
        M::mShooterArmy = M::mShooterFlyer = 0;
        M::mSoldierRespawnTime = 0.25f;
    }
    void TearDown() override {
        M::Release();
        if (player) {
            gameSimWorld->SetPlayer(nullptr, 0);
            player->Release();
        }
        // The world's pointer is cleared before the terrain is released, so the world never holds
        // a dead terrain.
        gameSimWorld->terrain = nullptr;
        terrain->Release();
        gameSimWorld->Release();
        gameSimWorld = nullptr;
    }
    // Ids returned by the manager start at 1, table indices at 0. The id must be a valid one,
    // since nothing is checked here.
    static M::PropSoldierArmy& Army(int id) { return M::mArmys[id - 1]; }
    static int LiveLasers() {
        int n = 0;
        for (const M::PropLaser& l : M::mLasers) n += l.time > 0.0f;
        return n;
    }
    // The fixture keeps the pointer so that TearDown can detach and release the unit. Call it once
    // per test, as a second call would overwrite the first pointer.
    void PlacePlayer(float x, float z) {
        player = new (true) GameObject;
        KedoMatrix m;
        m.position = KedoVector4(x, 0.0f, z, 1.0f);
        player->SetObjectMatrix(m);
        gameSimWorld->SetPlayer(player, 0);
    }
    void LoadPaths(const PathFileWriter& file) {
        ASSERT_TRUE(gameSimWorld->GetPathList().LoadBytes(file.Data(), file.Size(), "armies.PTH"));
    }
    terraintest::FunctionTerrain* terrain = nullptr;
    GameObject* player = nullptr;
};

} // namespace

TEST_F(PropSoldierTest, ArmySizesTypesAndIdsOutsideTheTable) {
    // Zero expected soldiers means the army is refused. Valid types are 0 to 3, and counts are
    // limited to 1 to 50, so 80 gives 50 and -4 gives 1.
    const struct {
        int type, count, soldiers;
    } cases[] = {{0, 0, 1}, {1, 80, 50}, {2, 25, 25}, {3, -4, 1}, {-1, 10, 0}, {4, 10, 0}, {9, 10, 0}};
    for (const auto& c : cases) {
        // Empties the table so that the next army is given id 1 again.
        M::Release();
        const int id = M::AddArmy(int8_t(c.type), c.count, 100.0f, 200.0f, 1.0f);
        if (c.soldiers == 0) {
            EXPECT_EQ(id, 0) << "type " << c.type;
            continue;
        }
        ASSERT_EQ(id, 1) << "type " << c.type;
        EXPECT_EQ(Army(id).count, c.soldiers);
        EXPECT_EQ(Army(id).fullCount, c.soldiers);
        EXPECT_EQ(Army(id).speed, 0.0f);
        // Every soldier stands on its slot of the 3-unit grid within the formation's reach.
        for (int i = 0; i < c.soldiers; ++i) {
            const M::PropSoldier& s = Army(id).soldiers[i];
            EXPECT_EQ(s.x, 3.0f * s.slotX);
            // The formation reaches 50 units at scale 1; the other 10 leave room for rounding to
            // the grid.
            EXPECT_LE(std::hypot(s.x - 100.0f, s.z - 200.0f), 50.0f + 10.0f);
            // States from -50 to 0 are the standing ones, so no new soldier walks or aims yet.
            EXPECT_LE(s.state, 0);
            EXPECT_GE(s.state, -50);
        }
    }
    M::Release();
    // Sixteen armies fill the table, and the next one is refused instead of replacing an old one.
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(M::AddArmy(0, 5, 0.0f, 0.0f, 1.0f), i);
    EXPECT_EQ(M::AddArmy(0, 5, 0.0f, 0.0f, 1.0f), 0) << "a full table";
    // These ids lie just outside 1 to 16 or far from it. The checks below show that none of the
    // calls removed an army or gave one a way point.
    for (int id : {0, -1, 17, 100}) {
        M::RemoveArmy(int8_t(id));
        M::HaltArmy(int8_t(id));
        M::AddTargetPoint(int8_t(id), 1.0f, 1.0f, 1.0f);
        M::LoopWayPoints(int8_t(id), false);
        M::GotoClosestTargetPoint(int8_t(id));
    }
    for (const M::PropSoldierArmy& army : M::mArmys) {
        EXPECT_TRUE(army.active);
        EXPECT_EQ(army.targetPointCount, 0);
    }
}

TEST_F(PropSoldierTest, WayPointsTakenNextTurnOrNearestAtOnce) {
    LoadPaths(PathFileWriter(2, 1).Path("march", 3, 0, 0).Point(0, 0, 100).Point(0, 0, 300).Point(0, 0, 500));
    const int id = M::AddArmy(0, 10, 0.0f, 310.0f, 1.0f);
    MissionUtility::SetPropArmyWayPoints(id, "march", true);
    EXPECT_EQ(Army(id).targetZ, 310.0f) << "the target is still the army's own centre";
    EXPECT_FALSE(Army(id).loop) << "a path of type 0 is not looped";
    M::Update(kStep);
    // Way point 0 became the target in this turn, and the index already points to the one after
    // it.
    EXPECT_EQ(Army(id).targetZ, 100.0f);
    EXPECT_EQ(Army(id).nextTargetPoint, 1);
    EXPECT_FLOAT_EQ(Army(id).speed, 6.5f);

    const int near = M::AddArmy(0, 10, 0.0f, 310.0f, 1.0f);
    MissionUtility::SetPropArmyWayPoints(near, "march", false);
    // From z 310 the three points are 210, 10 and 190 units away, so the middle one is taken at
    // once and the army continues with index 2.
    EXPECT_EQ(Army(near).targetZ, 300.0f);
    EXPECT_EQ(Army(near).nextTargetPoint, 2);

    // An army on its way keeps heading for its old target, then starts over at way point 0.
    Army(near).targetZ = 310.5f;
    // Replacing the way points leaves the current target alone, so the army doesn't change
    // direction in mid-march.
    MissionUtility::SetPropArmyWayPoints(near, "march", true);
    M::Update(kStep);
    EXPECT_EQ(Army(near).targetZ, 310.5f);
    // Half a unit at 6.5 units per second takes about two turns of 0.325 units, so three more
    // turns are enough to arrive.
    for (int turn = 0; turn < 3 && Army(near).targetZ == 310.5f; ++turn) M::Update(kStep);
    EXPECT_EQ(Army(near).targetZ, 100.0f);
}

TEST_F(PropSoldierTest, PathTypeOneIsWalkedThereAndBack) {
    LoadPaths(PathFileWriter(2, 2)
                  .Path("patrol", 4, 0, 1)
                  .Point(10, 0, 0)
                  .Point(20, 0, 0)
                  .Point(30, 0, 0)
                  .Point(40, 0, 0)
                  .Path("ring", 2, 0, 2)
                  .Point(1, 0, 0)
                  .Point(2, 0, 0));
    const int id = M::AddArmy(0, 5, 10.0f, 0.0f, 1.0f);
    MissionUtility::SetPropArmyWayPoints(id, "patrol", true);
    std::vector<float> xs;
    for (int k = 0; k < Army(id).targetPointCount; ++k) xs.push_back(Army(id).targetPoints[k].x);
    // The way back leaves out both ends, so four points become six. Looping from the last 20 to
    // the first 10 then visits no point twice in a row.
    EXPECT_EQ(xs, (std::vector<float>{10, 20, 30, 40, 30, 20}));
    EXPECT_TRUE(Army(id).loop);
    MissionUtility::SetPropArmyWayPoints(id, "ring", true);
    // The new path replaces the six points of the patrol instead of being added to them.
    EXPECT_EQ(Army(id).targetPointCount, 2);
    EXPECT_TRUE(Army(id).loop);
    MissionUtility::SetPropArmyWayPoints(id, "missing", true);
    EXPECT_EQ(Army(id).targetPointCount, 0) << "a missing path leaves the army halted";
    // The script functions report failure with -1, where the manager itself returns 0.
    EXPECT_EQ(MissionUtility::AddPropArmy(0, "missing", 0, 10, 1.0f), -1);
    EXPECT_EQ(MissionUtility::AddPropArmy(0, "ring", 5, 10, 1.0f), -1);
    // The id is 2 because the two failed calls used no slot. The army starts at point 1 of the
    // ring, whose x is 2.
    EXPECT_EQ(MissionUtility::AddPropArmy(0, "ring", 1, 10, 1.0f), 2);
    EXPECT_EQ(Army(2).centreX, 2.0f);
}

TEST_F(PropSoldierTest, ArmiesFightWithinFiveHundredUnits) {
    // The cases lie on both sides of the two limits: a distance of 500 units, and an enemy of at
    // least three soldiers.
    const struct {
        float apart;
        int enemyCount;
        bool fights;
    } cases[] = {{400.0f, 20, true}, {600.0f, 20, false}, {400.0f, 2, false}, {400.0f, 3, true}};
    for (const auto& c : cases) {
        M::Release();
        const int a = M::AddArmy(0, 20, 0.0f, 0.0f, 1.0f);
        const int b = M::AddArmy(1, c.enemyCount, c.apart, 0.0f, 1.0f);
        M::AddTargetPoint(a, 0.0f, -1000.0f, 10.0f);
        M::Update(kStep); // takes way point 0
        const float before = Army(a).centreZ;
        M::Update(kStep);
        // The enemy is stored as a table index, hence the id less one, and -1 stands for none.
        EXPECT_EQ(Army(a).enemy, c.fights ? b - 1 : -1) << c.apart << " apart, " << c.enemyCount;
        // A fighting army advances at 0.3 of its speed: 0.15 units in this turn instead of 0.5.
        EXPECT_NEAR(before - Army(a).centreZ, (c.fights ? 0.3f : 1.0f) * 10.0f * kStep, 1e-4f);
    }
}

TEST_F(PropSoldierTest, EndOfWayPointsStopsTheArmyWhileItKeepsFiring) {
    const int a = M::AddArmy(0, 30, 0.0f, 0.0f, 1.0f);
    M::AddArmy(1, 30, 60.0f, 0.0f, 1.0f);
    // Two units away. Even at the fighting pace of 0.15 units per turn the army arrives in 14
    // turns, well within the 30 below.
    M::AddTargetPoint(a, 0.0f, 2.0f, 10.0f);
    M::LoopWayPoints(a, false);
    for (int turn = 0; turn < 30; ++turn) M::Update(kStep);
    EXPECT_EQ(Army(a).targetPointCount, 0);
    EXPECT_EQ(Army(a).centreZ, 2.0f);
    EXPECT_EQ(Army(a).battleSound, nullptr);
    int fired = 0;
    // Thirty seconds of battle. A turn counts only if the number of live lasers grew, so a shot
    // fired as another expires can be missed; the check therefore asks only for more than zero.
    for (int turn = 0; turn < 600; ++turn) {
        const int before = LiveLasers();
        M::Update(kStep);
        fired += LiveLasers() > before;
    }
    EXPECT_EQ(Army(a).centreZ, 2.0f);
    EXPECT_GT(fired, 0) << "the halted army's soldiers still shoot at the enemy in range";
}

TEST_F(PropSoldierTest, ReplacementsOnlyWhileMarchingAndOnePerQuarterSecond) {
    // The armies share a type and stand 2000 units apart, so no fighting affects the counts.
    const int a = M::AddArmy(0, 20, 0.0f, 0.0f, 1.0f);
    const int b = M::AddArmy(0, 20, 2000.0f, 0.0f, 1.0f);
    // Only the current count is lowered. The full count stays 20, leaving ten places to refill in
    // each army.
    Army(a).count = 10;
    Army(b).count = 10;
    // Standing armies get no replacements.
    for (int turn = 0; turn < 40; ++turn) M::Update(kStep);
    EXPECT_EQ(Army(a).count + Army(b).count, 20);

    // At speed 1 the armies cover 20 of the 5000 units during the test, so neither arrives and
    // interrupts its replacements.
    M::AddTargetPoint(a, 0.0f, 5000.0f, 1.0f);
    M::AddTargetPoint(b, 2000.0f, 5000.0f, 1.0f);
    int added = 0;
    // Twenty replacements at a quarter of a second each need about 5 seconds; 400 turns give 20.
    const int turns = 400;
    float lastAdd = -1.0f;
    for (int turn = 0; turn < turns; ++turn) {
        const int before = Army(a).count + Army(b).count;
        M::Update(kStep);
        const int now = Army(a).count + Army(b).count;
        // The sum of both armies is checked because they share one respawn timer, so a turn may
        // add one soldier in total and not one to each.
        ASSERT_LE(now - before, 1);
        if (now > before) {
            if (lastAdd >= 0.0f) {
                // The small allowance covers rounding in the times computed from turn numbers.
                EXPECT_GT(turn * kStep - lastAdd, 0.25f - 1e-4f);
            }
            lastAdd = turn * kStep;
            ++added;
        }
    }
    EXPECT_EQ(added, 20) << "both armies are back to full strength";

    // No replacement in the turn a way point is reached.
    M::Release();
    const int c = M::AddArmy(0, 20, 0.0f, 0.0f, 1.0f);
    Army(c).count = 5;
    // The timer has already run out, so only the arrivals can be what holds replacements back.
    M::mSoldierRespawnTime = -1.0f;
    // Both points lie at the army's own centre, and looping between them makes it arrive in each
    // turn.
    M::AddTargetPoint(c, 0.0f, 0.0f, 1.0f);
    M::AddTargetPoint(c, 0.0f, 0.0f, 1.0f);
    M::LoopWayPoints(c, true);
    for (int turn = 0; turn < 20; ++turn) M::Update(kStep);
    EXPECT_EQ(Army(c).count, 5) << "an army arriving every turn is never reinforced";
}

TEST_F(PropSoldierTest, PlayerUnitPushesAndScattersSoldiers) {
    const int a = M::AddArmy(0, 50, 0.0f, 0.0f, 1.0f);
    // A way point at the centre with almost no speed gives the army orders while keeping it in
    // place, so the distances set below hold.
    M::AddTargetPoint(a, 0.0f, 0.0f, 0.0001f);
    M::Update(kStep);
    PlacePlayer(1.0f, 1.0f);
    M::PropSoldier& pushed = Army(a).soldiers[0];
    // Two units from the player, so the soldier is pushed straight out along x to a distance of 6
    // and its z stays 1.
    pushed.x = 3.0f, pushed.z = 1.0f, pushed.state = -10;
    M::PropSoldier& scattered = Army(a).soldiers[1];
    // Twelve units away: too far to be pushed, near enough to scatter.
    scattered.x = 13.0f, scattered.z = 1.0f, scattered.state = -10;
    scattered.slotX = 0, scattered.slotZ = 0;
    M::PropSoldier& far = Army(a).soldiers[2];
    far.x = 40.0f, far.z = 1.0f, far.state = -10;
    // Slot 13 lies at x 39, one unit from the soldier, so it has no reason to set off for its
    // slot.
    far.slotX = 13, far.slotZ = 0;
    M::Update(kStep);
    EXPECT_NEAR(std::hypot(pushed.x - 1.0f, pushed.z - 1.0f), 6.0f, 1e-4f);
    EXPECT_NEAR(pushed.z, 1.0f, 1e-4f);
    EXPECT_GE(scattered.state, 49) << "scattering soldiers walk";
    // Midpoint of the slot point (0, 0) and the mirrored point (25, 1), on the 3-unit grid.
    EXPECT_EQ(scattered.slotX, 4);
    EXPECT_EQ(scattered.slotZ, 0);
    EXPECT_EQ(far.state, -9) << "a soldier 39 units away is left alone";
}

TEST_F(PropSoldierTest, FlyersStartAtTheirGoalsAndTurnBackOnlyWhenFarBehind) {
    const int id = M::AddFlyerArmy(0, 3, 100.0f, 250.0f, -50.0f, 0.5f);
    ASSERT_EQ(id, 1);
    const M::FlyerArmy& army = M::mFlyerArmys[0];
    ASSERT_EQ(army.count, 3);
    for (int k = 0; k < 3; ++k) {
        const M::Flyer& f = army.flyers[k];
        EXPECT_EQ(f.matrix.position.x, f.goal.x);
        EXPECT_EQ(f.matrix.position.z, f.goal.z);
        EXPECT_EQ(f.matrix.position.y, 250.0f);
        // Goals lie within 350 units times spread of the centre on each axis, which is 175 for a
        // spread of 0.5.
        EXPECT_LE(std::fabs(f.goal.x - 100.0f), 175.0f);
        EXPECT_LE(std::fabs(f.goal.z + 50.0f), 175.0f);
    }
    // Straight ahead first; the goal falls behind, and the craft turns once it is more than one
    // second of flight (400 units) behind.
    M::Flyer& craft = M::mFlyerArmys[0].flyers[0];
    // Long enough that no new goal is chosen while the test watches the craft.
    craft.goalTimer = 1000;
    const KedoVector3 front = craft.matrix.front;
    float behind = 0.0f, lastBehind = 0.0f;
    bool turned = false;
    // The craft covers 20 units per turn and needs about 20 turns to get 400 units away, so 40
    // turns leave room to see the turn begin.
    for (int turn = 0; turn < 40 && !turned; ++turn) {
        lastBehind = behind;
        behind = std::hypot(craft.goal.x - craft.matrix.position.x, craft.goal.z - craft.matrix.position.z);
        M::UpdateFlyer(craft, M::mFlyerArmys[0], kStep);
        // One turn at full rate is 0.06 radians, whose cosine of about 0.998 is well below this
        // limit, while rounding in straight flight stays above it.
        turned = DotProduct(KedoVector3(craft.matrix.front), front) < 0.99999f;
    }
    ASSERT_TRUE(turned);
    // The distance was taken before the update, so it is the one the craft decided on. The
    // tolerance of 0.1 allows for rounding in the added steps.
    EXPECT_GT(behind, 399.9f) << "it turns only with the goal more than 400 units behind";
    EXPECT_LE(lastBehind, 400.1f) << "and at once after that";

    // A goal straight behind turns right at the full rate.
    craft.matrix = KedoMatrix();
    craft.goal = {0.0f, 0.0f, -1000.0f};
    craft.goalTimer = 1000;
    M::UpdateFlyer(craft, M::mFlyerArmys[0], kStep);
    const float yaw = 1.2f * kStep;
    // A positive x means a turn to the right, the side chosen when the goal is exactly behind.
    EXPECT_NEAR(craft.matrix.front.x, std::sin(yaw), 1e-3f);
    EXPECT_NEAR(craft.matrix.front.z, std::cos(yaw), 1e-3f);
    EXPECT_EQ(craft.matrix.position.y, 0.0f) << "craft fly level";
}

TEST_F(PropSoldierTest, FlyerCountsTypesAndWhoShootsWhom) {
    const struct {
        // A craft number of -1 means the call is refused. Counts are limited to 0 to 6, and an
        // army of no craft is still valid and takes a slot.
        int type, count, craft;
    } cases[] = {{0, 10, 6}, {2, 6, 6}, {1, 0, 0}, {0, -2, 0}, {-1, 3, -1}, {4, 3, -1}};
    for (const auto& c : cases) {
        M::Release();
        const int id = M::AddFlyerArmy(int8_t(c.type), c.count, 0.0f, 0.0f, 0.0f, 1.0f);
        if (c.craft < 0) {
            EXPECT_EQ(id, 0) << "type " << c.type;
        } else {
            ASSERT_EQ(id, 1);
            EXPECT_EQ(M::mFlyerArmys[0].count, c.craft) << "count " << c.count;
        }
    }
    M::Release();
    LoadPaths(PathFileWriter(2, 1).Path("sky", 1).Point(0, 300, 0));
    EXPECT_EQ(MissionUtility::AddFlyerArmy(0, "sky", 0, 12, 1.0f), 1);
    EXPECT_EQ(M::mFlyerArmys[0].count, 6);
    EXPECT_EQ(MissionUtility::AddFlyerArmy(0, "nowhere", 0, 3, 1.0f), -1);
    // A script may pass on the -1 of a failed add, and the army in slot 1 must survive that.
    MissionUtility::RemoveFlyerArmy(-1);
    EXPECT_EQ(M::mFlyerArmys[0].type, 0);
    MissionUtility::RemoveFlyerArmy(1);
    EXPECT_EQ(M::mFlyerArmys[0].type, -1);

    // One craft facing +z at the origin, one 100 units straight ahead of it.
    const struct {
        int shooter, target;
        // Types 0 and 1 are on one side and type 2 on the other, so only pairs that include type 2
        // and another type lead to a shot.
        bool shoots;
    } pairs[] = {{0, 1, false}, {1, 0, false}, {0, 2, true}, {2, 1, true}, {0, 0, false}};
    for (const auto& p : pairs) {
        M::Release();
        M::mShooterArmy = 15, M::mShooterFlyer = 5; // the next shot examines army 0, craft 0
        ASSERT_EQ(M::AddFlyerArmy(int8_t(p.shooter), 1, 0.0f, 0.0f, 0.0f, 1.0f), 1);
        ASSERT_EQ(M::AddFlyerArmy(int8_t(p.target), 1, 0.0f, 0.0f, 0.0f, 1.0f), 2);
        // Replaces the random start so that the target lies exactly on the line of flight, well
        // inside both cone and range.
        M::mFlyerArmys[0].flyers[0].matrix = KedoMatrix();
        M::mFlyerArmys[1].flyers[0].matrix.position = KedoVector4(0.0f, 0.0f, 100.0f, 1.0f);
        M::FlyerShot();
        EXPECT_EQ(LiveLasers(), p.shoots ? 1 : 0) << p.shooter << " at " << p.target;
        if (p.shoots) {
            const M::PropLaser& l = M::mLasers[0];
            EXPECT_EQ(l.type, M::mFlyerTypes[p.shooter].laserType);
            // The laser covers 100 units at speed 1000, so its time is 0.1 seconds, and time
            // multiplied by speed gives the distance back.
            EXPECT_NEAR(l.time * 1000.0f, 100.0f, 1e-3f);
            EXPECT_NEAR(l.velocity.z, 1000.0f, 1e-2f);
        }
    }
}

TEST_F(PropSoldierTest, EveryCraftGetsItsShotOnceIn96Turns) {
    std::vector<std::pair<int, int>> seen;
    // Two full rounds of 16 armies by 6 craft. No army exists here, so this also shows that empty
    // slots advance the indices.
    for (int turn = 0; turn < 96 * 2; ++turn) {
        M::FlyerShot();
        seen.emplace_back(M::mShooterArmy, M::mShooterFlyer);
    }
    // The indices move before they are used, so from (0, 0) the first call examines army 1, and
    // (0, 0) itself comes last in the round.
    EXPECT_EQ(seen[0], std::make_pair(1, 0));
    EXPECT_EQ(seen[15], std::make_pair(0, 1));
    EXPECT_EQ(seen[94], std::make_pair(15, 5));
    EXPECT_EQ(seen[95], std::make_pair(0, 0));
    for (int t = 0; t < 96; ++t) EXPECT_EQ(seen[t], seen[t + 96]);
}

TEST_F(PropSoldierTest, SoldiersFadeInWithDistanceAndNothingIsDrawnWithoutTerrain) {
    SoldierVideo video;
    KedoCamera::SetVideo(&video);
    KedoSpriteCache::ResetForTests();
    // The fake device must be installed before this call, because the sprite caches are created
    // here.
    M::Initialize();
    ASSERT_NE(M::mSoldierTypes[0].stand, nullptr);
    KedoCamera* camera = MakeTestCamera();
    const struct {
        float distance;
        bool zoomed;
        int alpha; // -1: not drawn
    } cases[] = {{5.0f, false, -1},   {4.0f, false, -1}, {10.0f, false, 127}, {15.0f, false, 255},
                 {40.0f, false, 255}, {55.0f, true, -1}, {80.0f, true, 127},  {105.0f, true, 255}};
    GameCamera* view = GameCamera::Instance(0);
    for (const auto& c : cases) {
        M::RemoveArmy(1);
        const int id = M::AddArmy(0, 1, 0.0f, c.distance, 1.0f);
        ASSERT_EQ(id, 1);
        // AddArmy places soldiers on a random grid slot, so the position is overwritten to get the
        // exact distance, and the state to get the standing sprite.
        Army(id).soldiers[0].x = 0.0f;
        Army(id).soldiers[0].z = c.distance;
        Army(id).soldiers[0].state = -10;
        view->zoomed = c.zoomed;
        // Reset before each draw so that the count covers this case alone.
        KedoSpriteCache::sNumSprites = 0;
        M::Render(camera);
        if (c.alpha < 0) {
            EXPECT_EQ(KedoSpriteCache::sNumSprites, 0) << c.distance;
        } else {
            ASSERT_EQ(KedoSpriteCache::sNumSprites, 1) << c.distance;
            EXPECT_NEAR(KedoSpriteCache::sCache[0].alpha, c.alpha, 1) << c.distance;
            EXPECT_EQ(KedoSpriteCache::sCache[0].shadow, 1);
        }
    }
    // The camera view is shared by all tests, so the zoom must not stay on.
    view->zoomed = false;
    KedoSpriteCache::sNumSprites = 0;
    gameSimWorld->terrain = nullptr;
    M::Render(camera);
    EXPECT_EQ(KedoSpriteCache::sNumSprites, 0);
    gameSimWorld->terrain = terrain;
    camera->Release();
    M::Release();
    KedoSpriteCache::ResetForTests();
    KedoCamera::SetVideo(nullptr);
}

TEST_F(PropSoldierTest, WithoutTerrainNothingLoadsAndNoLaserIsFired) {
    gameSimWorld->terrain = nullptr;
    M::Initialize();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(M::mSoldierTypes[t].stand, nullptr);
    const int a = M::AddArmy(0, 10, 0.0f, 0.0f, 1.0f);
    // Both armies stand at the same spot, so distance can't be the reason that no laser is fired.
    M::AddArmy(1, 10, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(M::AddLaser(Army(a), 0, 1, 0));
    EXPECT_EQ(LiveLasers(), 0);
    gameSimWorld->terrain = terrain;
}
