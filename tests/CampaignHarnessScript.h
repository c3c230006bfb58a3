// The mission script of the campaign harness world ("harness.wld", generated from
// data/demo/campaign/harness.wdesc): a small campaign mission over every kind of name a world gives
// its script. Its set-up asks for the world's objects, every path point, the regions from inside
// and outside, the classes' declared parts and the sky, and sets an objective and a bonus. Then:
//
//   1. the cut-scene "intro" (five fixed shots, skippable);
//   2. after it, two voice lines, an effect, the music and the ambience; the wave "north" begins
//      and a walker is made on the lane's last point; a checkpoint (point 1: the stage, a flag, a
//      fraction) is saved;
//   3. once the wave has spawned, its members are asked for; the mission is won when "tank1" is
//      destroyed, and lost when the player's craft is.
//
// Restored from the checkpoint, the set-up reads the values back and the mission goes on at stage 3.
#pragma once

#include "game/missions/ScriptFeature.h"
#include "game/missions/utility/MissionUtility.h"

namespace campaignharness {

class HarnessScript : public SPMission {
public:
    HarnessScript() {
        boolList = flags;
        boolCount = kFlags;
        floatList = values;
        floatCount = kValues;
        handleList = handles;
        handleCount = kHandles;
        intList = counters;
        intCount = kCounters;
    }

    void Setup() override {
        using MU = MissionUtility;
        handles[kPlayer] = MU::GetHandle("player");
        handles[kTank] = MU::GetHandle("tank1");
        handles[kGuard1] = MU::GetHandle("guard1");
        handles[kGuard2] = MU::GetHandle("guard2");
        handles[kTower] = MU::GetHandle("tower");
        handles[kDepot] = MU::GetHandle("depot");
        handles[kCrate] = MU::GetHandle("crate");
        const int player = handles[kPlayer];
        for (int n = 0; n < 4; ++n) MU::GetDistance(player, "patrol", n);
        for (int n = 0; n < 9; ++n) MU::GetDistance(player, "lane", n);
        flags[kInYard] = MU::IsInsideRegion(handles[kGuard1], "yard");
        flags[kInPond] = MU::IsInsideRegion(player, "pond");
        flags[kInCamp] = MU::IsInsideRegion(player, "camp");
        MU::GetDistance(player, handles[kTank], "turret");
        MU::GetDistance(player, handles[kTank], "hp_gun");
        MU::GetDistance(player, handles[kDepot], "door");
        MU::GetDistance(player, handles[kDepot], "antenna");
        MU::SetSky("demo.sky");
        counters[kObjective] = MU::AddObjective("harness.objective.tank");
        counters[kBonus] = MU::AddBonusObjective("harness.bonus.tower");
        if (MU::MidMissionGetSavePoint() == 1) {
            MU::MidMissionLoadPlayer();
            int stage = 0;
            MU::MidMissionLoad(stage);
            MU::MidMissionLoad(flags[kRestored]);
            MU::MidMissionLoad(values[kFraction]);
            counters[kStage] = stage;
        } else {
            counters[kStage] = 1;
        }
    }

    void Execute() override {
        using MU = MissionUtility;
        switch (counters[kStage]) {
        case 1:
            if (counters[kCin] == 0) {
                counters[kCin] = MU::RunCin("intro", true, true) + 1;
                return;
            }
            if (MU::IsCinRunning(counters[kCin] - 1)) return;
            MU::QueueSound("harness_vo_first", 1.0f, 1.0f, 0.0f, "", 0, "");
            MU::QueueSound("harness_vo_second", 1.0f, 1.0f, 0.0f, "", 0, "");
            MU::StartSound("harness_beep", false, 1.0f, 1.0f, 0.0f, "", 0, "");
            MU::PlayMusic("harness_theme", true);
            MU::StartAmbiences("harness_wind", "", 5.0f, 10.0f);
            MU::BeginWave("north");
            MU::CreateObjectWithRotation("harness_walker", "lane", 8, "made1", 2, -1, -1);
            MU::MidMissionSavePlayer(1);
            MU::MidMissionSave(3);
            MU::MidMissionSave(true);
            MU::MidMissionSave(0.5f);
            counters[kStage] = 3;
            return;
        case 3:
            if (!counters[kWaveSeen] && MU::IsWaveSpawned("north")) {
                counters[kWaveSeen] = 1;
                MU::GetHandle("raid1");
                MU::GetHandle("raid2");
                MU::GetHandle("made1");
            }
            if (MU::IsDestroyed(handles[kTank]) || !MU::IsAlive(handles[kTank])) {
                MU::ObjectiveComplete(counters[kObjective]);
                MU::BonusObjectiveComplete(counters[kBonus], false);
                MU::MissionSuccess();
                counters[kStage] = 4;
            } else if (!MU::IsAlive(handles[kPlayer])) {
                MU::MissionFailure();
                counters[kStage] = 4;
            }
            return;
        default:
            return;
        }
    }

private:
    enum { kInYard, kInPond, kInCamp, kRestored, kFlags };
    enum { kFraction, kValues };
    enum { kPlayer, kTank, kGuard1, kGuard2, kTower, kDepot, kCrate, kHandles };
    enum { kStage, kCin, kObjective, kBonus, kWaveSeen, kCounters };
    bool flags[kFlags];
    float values[kValues];
    int handles[kHandles];
    int counters[kCounters];
};

inline DLLBase* BuildHarness() {
    return new HarnessScript;
}

} // namespace campaignharness
