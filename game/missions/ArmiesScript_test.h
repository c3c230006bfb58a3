// Tests only: the armies world's mission script. It raises a soldier army on each side of the
// valley and sends them toward each other, puts two flyer armies of opposite sides over them,
// turns the player back at the north and east edges, starts the crane on its round, and wins the
// mission after kEndTurn steps, keeping a summary of the armies at that step.
#pragma once

#include "game/app/GameWorlds.h"
#include "game/missions/Crane.h"
#include "game/missions/PropSoldierManager.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"

#include <cstdio>
#include <string>

namespace armiestest {

class ArmiesScript : public SPMission {
public:
    static constexpr int kEndTurn = 240;

    ArmiesScript() {
        handleList = handles;
        handleCount = kHandles;
        intList = counters;
        intCount = kCounters;
    }
    void Setup() override {
        using MU = MissionUtility;
        handles[0] = MU::AddPropArmy(0, "army_west", 0, 40, 0.6f);
        handles[1] = MU::AddPropArmy(1, "army_east", 0, 40, 0.6f);
        MU::SetPropArmyWayPoints(handles[0], "march_west", true);
        MU::SetPropArmyWayPoints(handles[1], "march_east", false);
        handles[2] = MU::AddFlyerArmy(0, "sky", 0, 3, 0.3f);
        handles[3] = MU::AddFlyerArmy(2, "sky", 1, 3, 0.3f);
        MU::AddTurnAroundRegion("north_edge", "valley_centre");
        MU::AddTurnAroundRegion("east_edge", "valley_centre");
        handles[4] = MU::GetHandle("crane");
        MU::CraneOn(handles[4], "crane_round", "");
    }
    void Execute() override {
        int& turn = counters[0];
        ++turn;
        for (const PropSoldierManager::PropLaser& laser : PropSoldierManager::mLasers)
            if (laser.time > 0.0f) ++counters[1];
        if (turn == kEndTurn) {
            sSummary = Summary(handles, counters[1]);
            sEndTurn = gameSimWorld->turnNumber;
            MissionUtility::MissionSuccess();
        }
    }
    // What the last run saw at its end: Summary's text and the turn under simulation.
    static inline std::string sSummary;
    static inline unsigned int sEndTurn = 0;

    // The armies' state as text: ids, soldier counts, centres, enemies, lasers in flight summed over
    // the turns, the craft positions and the crane's point and state.
    static std::string Summary(const int* ids, int laserTurns) {
        std::string text;
        char line[160];
        std::snprintf(line, sizeof line, "script armies %d %d flyers %d %d lasers %d\n", ids[0], ids[1],
                      ids[2], ids[3], laserTurns);
        text += line;
        for (int a = 0; a < 2; ++a) {
            const auto& army = PropSoldierManager::mArmys[a];
            std::snprintf(line, sizeof line, "script army %d count %d centre %.3f %.3f enemy %d points %d\n",
                          a, army.count, army.centreX, army.centreZ, army.enemy, army.targetPointCount);
            text += line;
        }
        for (int a = 0; a < 2; ++a) {
            const auto& army = PropSoldierManager::mFlyerArmys[a];
            for (int k = 0; k < army.count; ++k) {
                const KedoVector4& p = army.flyers[k].matrix.position;
                std::snprintf(line, sizeof line, "script flyer %d %d at %.3f %.3f %.3f\n", a, k, p.x, p.y,
                              p.z);
                text += line;
            }
        }
        std::snprintf(line, sizeof line, "script crane point %d state %d\n", Crane::sPathIndex,
                      Crane::sState);
        text += line;
        return text;
    }

    static constexpr int kHandles = 5;
    static constexpr int kCounters = 2;
    int handles[kHandles];   // the two soldier armies, the two flyer armies, the crane
    int counters[kCounters]; // the turn, lasers in flight summed over the turns
};

} // namespace armiestest
