#include "game/app/loop/AttractDemoOrders.h"

#include <vector>

#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathPoint.h"
#include "game/ai/world/AiUnitFixture_test.h"
#include "game/app/CmdInfo.h"
#include "game/app/CmdInfoRecord.h"
#include "game/app/Team.h"
#include "game/missions/utility/MissionUtility.h"

namespace {

class AttractDemoOrdersTest : public aiunittest::AiUnitTest {
protected:
    struct Sent {
        int command;
        int pathPoints;
        KedoVector3 point;
    };
    // The orders waiting in the controller's port, oldest first; the port is emptied.
    static std::vector<Sent> Orders(Rv_Controller* controller) {
        std::vector<Sent> orders;
        MessagePort& port = controller->GetPort();
        while (const CmdInfoRecord* record = CmdInfoRecord::Queued(port)) {
            const CmdInfo& cmd = record->Get();
            Sent sent{cmd.command, cmd.path ? cmd.path->GetPointCount() : 0, {}};
            if (sent.pathPoints > 0) sent.point = cmd.path->GetPoint(0).position;
            orders.push_back(sent);
            unsigned int channel = 0;
            MessagePort::Value value = 0;
            port.Pop(channel, value);
        }
        return orders;
    }
};

} // namespace

// Demos 0 to 2 send the unit 400 units ahead and queue an attack with their range; demo 3 only
// queues a wait. Every demo widens the range within which enemies are considered to 3000 units.
TEST_F(AttractDemoOrdersTest, EachDemoOrdersTheUnitAheadThenToAttackOrWait) {
    const struct Case {
        int demo;
        std::vector<int> commands;
        float firingRange;
    } cases[] = {
        {0, {CmdInfo::kGoto, CmdInfo::kAttackTarget}, 500.0f},
        {1, {CmdInfo::kGoto, CmdInfo::kAttackTarget}, 400.0f},
        {2, {CmdInfo::kGoto, CmdInfo::kAttackTarget}, 500.0f},
        {3, {CmdInfo::kWait}, 500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demo);
        GameObject* unit = Unit(1, {10.0f, 0.0f, 20.0f});
        PhysicsManager::Get()->SetImportantFlag(unit, false);
        GiveAttractDemoOrders(unit, c.demo);
        Rv_Controller* controller = Ctrl(unit);
        const std::vector<Sent> orders = Orders(controller);
        ASSERT_EQ(orders.size(), c.commands.size());
        for (std::size_t i = 0; i < orders.size(); ++i) EXPECT_EQ(orders[i].command, c.commands[i]);
        if (c.commands[0] == CmdInfo::kGoto) {
            EXPECT_EQ(orders[0].pathPoints, 1);
            EXPECT_NEAR(orders[0].point.x, 10.0f, 1e-3f);
            EXPECT_NEAR(orders[0].point.y, 0.0f, 1e-3f);
            EXPECT_NEAR(orders[0].point.z, 420.0f, 1e-3f);
        }
        EXPECT_EQ(PhysicsManager::Get()->GetImportantFlag(unit), c.demo != 3);
        EXPECT_EQ(controller->firingRange, c.firingRange);
        EXPECT_EQ(controller->attackRange, 3000.0f * 3000.0f);
    }
}

// The unit's team is told to attack as well.
TEST_F(AttractDemoOrdersTest, TheUnitsTeamAttacks) {
    struct RecordingTeamController : TeamController {
        using TeamController::TeamController;
        void SetCommand(const CmdInfo& cmd) override { commands.push_back(cmd.command); }
        std::vector<int> commands;
    };
    auto* team = new (true) Team("attackers");
    auto* controller = new (true) RecordingTeamController(team);
    team->AttachUserData(controller);
    gameSimWorld->GetTeamControllerManager()->AddTeam(team);
    GameObject* unit = Unit(1, {0.0f, 0.0f, 0.0f});
    gGetAiData(unit)->team = team->GetTeamNumber();
    GiveAttractDemoOrders(unit, 1);
    EXPECT_EQ(controller->commands, std::vector<int>{CmdInfo::kAttackTarget});
    controller->Release();
    team->Release();
}

// An empty player slot, or a unit without a controller, is passed over without a fault.
TEST_F(AttractDemoOrdersTest, NoUnitOrNoControllerIsPassedOver) {
    GiveAttractDemoOrders(nullptr, 0);
    GameObject* bare = Make("bare", {0.0f, 0.0f, 0.0f});
    GiveAttractDemoOrders(bare, 0);
}
