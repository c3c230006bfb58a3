/*
 * Runs a chase mission as a chain of condition-guarded blocks that Execute tests again on each
 * call. Execute reads the player's handle first and then calls Opening, Shortcuts, Chase, Victory
 * and Outcome, which hand over to one another through shared flags, timers and cut-scene handles.
 * B(7) marks the opening cut-scene as started, and Chase clears B(8) once it has ended, which sets
 * the PLIMs going. Losing all five PLIMs begins T(1), which Victory waits on before it runs the
 * winning cut-scene. The player's death or a living PLIM in "endarea" raises B(15), which Outcome
 * turns into MissionFailure.
 */
#include "game/missions/campaign/Tervo1Script.h"

#include "game/missions/campaign/Stanzas.h"

using MU = MissionUtility;
using stanza::FireOnce;
using stanza::FlySpeed;
using stanza::Voice;

namespace {

// Also the length of the index runs H(4) to H(8), B(33) to B(37) and B(58) to B(62). With a sixth
// PLIM the last run would reach B(63), which guards a voice line in Chase.
constexpr int kPlims = 5;
// A PLIM's speed state and how it answers the player's distance.
struct PlimSpeed {
    // Indexes into B. Once one of the two has been raised the pair is kept opposite, so a speed
    // order goes out when the player crosses the range and not in each turn between.
    int slowFlag, fastFlag;
    float range, fastSpeed;
};
// Entry n belongs to Plim(n). The flag numbers follow no pattern, so a new one has to be checked
// against the whole script for a clash. Speeds rise down the table: Plim(0) answers inside 300
// with 200, Plim(4) inside 375 with 220.
constexpr PlimSpeed kPlimSpeeds[kPlims] = {
    {21, 22, 300.0f, 200.0f}, {23, 24, 300.0f, 205.0f}, {17, 18, 325.0f, 210.0f},
    {29, 19, 350.0f, 215.0f}, {28, 26, 375.0f, 220.0f},
};

// The texts shown as the leading PLIM comes closer to the end of the run.
struct DistanceText {
    // Index into B, raised when the text is shown and not cleared again, which limits each text to
    // one showing.
    int flag;
    const char* region;
    const char* key;
};
// Walked from top to bottom in each turn. If PLIMs enter two regions in the same turn, both texts
// are displayed in table order, so the lower entry comes last.
constexpr DistanceText kDistanceTexts[] = {
    {48, "20000area", "missions.Tervo1.text.str0012"}, {49, "18000area", "missions.Tervo1.text.str0013"},
    {50, "16000area", "missions.Tervo1.text.str0014"}, {51, "14000area", "missions.Tervo1.text.str0015"},
    {52, "12000area", "missions.Tervo1.text.str0016"}, {53, "10000area", "missions.Tervo1.text.str0017"},
    {54, "8000area", "missions.Tervo1.text.str0018"},  {55, "6000area", "missions.Tervo1.text.str0019"},
    {56, "4000area", "missions.Tervo1.text.str0020"},  {57, "2000area", "missions.Tervo1.text.str0021"},
};

// Entry n is the first path of H(23 + n). The names start at 2 because path and label 1 belong to
// H(22), which Opening makes earlier.
constexpr const char* kVrokPaths[6] = {"OpenCinVrokPath2", "OpenCinVrokPath3", "OpenCinVrokPath4",
                                       "OpenCinVrokPath5", "OpenCinVrokPath6", "OpenCinVrokPath7"};
constexpr const char* kVrokLabels[6] = {"OpenCinVrok2", "OpenCinVrok3", "OpenCinVrok4",
                                        "OpenCinVrok5", "OpenCinVrok6", "OpenCinVrok7"};
// The first four paths are flown by the fighters H(42) to H(45); the fifth is where H(46) is made
// before it lands.
constexpr const char* kShipPaths[5] = {"WinCinShipPath1", "WinCinShipPath2", "WinCinShipPath3",
                                       "WinCinShipPath4", "WinCinShipPath5"};
constexpr const char* kShipLabels[5] = {"WinCinShip1", "WinCinShip2", "WinCinShip3", "WinCinShip4",
                                        "WinCinShip5"};

// Every actor the script makes: team 0, at point 0 of its path, facing along it.
int Actor(const char* config, const char* path, const char* label) {
    return MU::CreateObjectWithRotation(config, path, 0, label, 0, -1, -1);
}

} // namespace

// Raises just two flags: B(5) lets the first block of Opening run once, and B(8) holds the chase
// back until the opening cut-scene has ended.
void Tervo1Script::Setup() {
    B(5) = true;
    B(8) = true;
    H(0) = MU::GetHandle("collector1");
    H(1) = MU::GetHandle("collector2");
    H(2) = MU::GetHandle("collector3");
    H(47) = MU::GetHandle("Prop1");
    // The five take consecutive indexes because Plim(n) is H(4 + n), and the same n picks the row
    // in kPlimSpeeds.
    H(4) = MU::GetHandle("plim1");
    H(5) = MU::GetHandle("plim2");
    H(6) = MU::GetHandle("plim3");
    H(7) = MU::GetHandle("plim4");
    H(8) = MU::GetHandle("plim5");
    H(14) = MU::GetHandle("Wall");
    for (const char* config :
         {"YOV_bike_speeder_tobren", "YOV_inf_ferrow_cin", "YOV_inf_tobren_cin", "QOR_fly_fighter",
          "YOV_bike_speeder_player_small", "YOV_fly_gunship", "YOV_fly_fighter", "TVX_bldg_crane",
          "YOV_bike_speeder_empty", "QOR_fly_skellex_tvx3"})
        MU::PreloadConfig(config);
}

// H(3) is refreshed first because the distance, region and life tests in the calls below read it.
// A cut-scene started by one call is tested with IsCinRunning by a later call in the same turn, so
// it has to count as running as soon as RunCin returns.
void Tervo1Script::Execute() {
    H(3) = MU::GetPlayerHandle(0);
    Opening();
    Shortcuts();
    Chase();
    Victory();
    Outcome();
}

// Stanzas 1 to 18: the first turn and the opening cut-scene's actors, shot by shot.
void Tervo1Script::Opening() {
    if (B(5)) {
        MU::SetMusicLooping(true);
        // Teams 1 and 2 are those Chase gives to the player and the PLIMs. Team 0, the cut-scene
        // actors' team, is allied with 1, 2 and 3.
        MU::SetEnemies(1, 2);
        MU::SetAlliance(1, 0);
        MU::SetAlliance(2, 0);
        MU::SetEnemiesOneWay(3, 1);
        MU::SetNeutralOneWay(1, 3);
        MU::SetAlliance(2, 3);
        MU::SetAlliance(3, 0);
        // Makes the next block run in this same turn, so the set-up above is complete before the
        // cut-scene starts.
        B(6) = true;
        for (int n = 0; n < kPlims; ++n) MU::SetVelocForward(Plim(n), 160.0f);
        for (int n = 0; n < kPlims; ++n) MU::SetAccelThrust(Plim(n), 150.0f);
        // The number of PLIMs left. Chase takes 1 off per loss and compares with ==, which works
        // because whole numbers this small are exact in a float.
        F(2) = 5.0f;
        MU::StartAmbiences("AmbTervo_rain01_pl2", "AmbTervo_desert_stinger01", 10.0f, 30.0f);
        // The collectors stand still until Chase gives H(1) and H(2) a speed of 20; H(0) gets no
        // other speed in this script.
        for (int n = 0; n < 3; ++n) FlySpeed(H(n), 0.0f);
        I(0) = MU::AddObjective("missions.Tervo1.objective.str0000");
        H(17) = MU::AddBonusObjective("missions.Tervo1.bonus.str0004");
        H(15) = MU::AddBonusObjective("missions.Tervo1.bonus.str0003");
        H(16) = MU::AddBonusObjective("missions.Tervo1.bonus.str0001");
        B(5) = false;
    }
    if (B(6)) {
        MU::SetVisible(H(47), false);
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        H(31) = Actor("yov_fly_fighter", "OpenCinFighterPath2", "OpenCinFighter2");
        H(32) = Actor("yov_fly_fighter", "OpenCinFighterPath3", "OpenCinFighter3");
        MU::OverrideSoundRange(H(31), true);
        MU::OverrideSoundRange(H(32), true);
        FlySpeed(H(31), 200.0f);
        FlySpeed(H(32), 202.0f);
        MU::Goto(H(31), "OpenCinFighterPath2", true);
        MU::Goto(H(32), "OpenCinFighterPath3", true);
        // The blocks below follow the cut-scene by comparing GetCinId(H(11)) with 2, 3, 4 and 5.
        H(11) = MU::RunCin("opencin", true, true);
        MU::PlayMusic("CU6_V2_T05_01", true);
        MU::SetVisible(H(14), false);
        MU::SetCollidable(H(14), false);
        B(6) = false;
        B(7) = true;
    }
    // The opening's stanzas stop for good once the winning sequence starts.
    const bool opening = B(7) && !B(14);
    // The id keeps its value over many turns, so B(70) is needed to stop the voice lines and
    // actors from being issued again in each of them.
    if (opening && !B(70) && MU::GetCinId(H(11)) == 2) {
        Voice("FRV08_10");
        Voice("TBV08_08");
        Voice("FRV08_10A");
        MU::RemoveObject(H(31));
        MU::RemoveObject(H(32));
        BeginTimer(T(4));
        B(70) = true;
        H(29) = Actor("yov_fly_fighter", "OpenCinFerrowFighterPath", "OpenCinFighter");
        H(30) = Actor("yov_fly_fighter", "OpenCinTobrenFighterPath", "OpenCinFighter1");
        MU::OverrideSoundRange(H(29), true);
        MU::OverrideSoundRange(H(30), true);
        FlySpeed(H(29), 150.0f);
        FlySpeed(H(30), 152.0f);
        MU::Goto(H(29), "OpenCinFerrowFighterPath", true);
        MU::Goto(H(30), "OpenCinTobrenFighterPath", true);
    }
    if (opening && !B(79) && MU::GetCinId(H(11)) == 3) {
        FlySpeed(H(29), 100.0f);
        FlySpeed(H(30), 102.0f);
        H(18) = Actor("YOV_bike_speeder_player_small", "OpenCinFerrowBikePath", "OpenCinFerrow");
        H(19) = Actor("YOV_bike_speeder_tobren", "OpenCinTobrenBikePath", "OpenCinTobren");
        H(20) = Actor("YOV_bike_speeder_player_small", "OpenCinNewBikePath", "OpenCinFerrow1");
        H(21) = Actor("YOV_bike_speeder_tobren", "OpenCinNewBikePath1", "OpenCinTobren1");
        for (int h : {20, 21, 18, 19}) MU::SetCollidable(H(h), false);
        B(79) = true;
    }
    // H(29) alone is measured, and H(30) lands on the same signal. The cast fixes the argument's
    // type as const char*, which a bare nullptr would leave to overload resolution.
    if (B(7) && B(79) && !B(14) && !B(78) && MU::GetDistance(H(29), "OpenCinFerrowFighterPath", 7) < 40.0f) {
        MU::Land(H(29), static_cast<const char*>(nullptr), 0, 80.0f);
        MU::Land(H(30), static_cast<const char*>(nullptr), 0, 80.0f);
        B(78) = true;
        BeginTimer(T(5));
    }
    // T(4) has run since id 2, but these bikes are made at id 3, so the wait must outlast the shot
    // between the two.
    if (opening && T(4) > 18.0f) {
        MU::Goto(H(18), "OpenCinFerrowBikePath", true);
        MU::Goto(H(19), "OpenCinTobrenBikePath", true);
        FireOnce(T(4));
    }
    if (opening && T(5) > 10.0f) {
        FireOnce(T(5));
        MU::SetVelocForward(H(20), 200.0f);
        MU::SetVelocForward(H(21), 200.0f);
        MU::Goto(H(20), "OpenCinNewBikePath", false);
        MU::Goto(H(21), "OpenCinNewBikePath1", false);
    }
    if (opening && !B(71) && MU::GetCinId(H(11)) == 4) {
        MU::RemoveObject(H(18));
        MU::RemoveObject(H(19));
        Voice("TBV08_01");
        Voice("FRV08_02");
        B(71) = true;
    }
    // The second pair of bikes is reused: slowed from 200 to 70, put at the start of new paths and
    // then sent along them. Moving them after the order would start the drive from the old place.
    if (opening && !B(72) && MU::GetCinId(H(11)) == 5) {
        MU::SetVelocForward(H(20), 70.0f);
        MU::SetVelocForward(H(21), 70.0f);
        MU::MoveObjectWithRotation(H(20), "OpenCinFerrowBikePath1", 0, true);
        MU::MoveObjectWithRotation(H(21), "OpenCinTobrenBikePath1", 0, true);
        H(33) = Actor("TVX_bldg_crane", "OpenCinCranePath", "OpenCinCrane");
        H(22) = Actor("QOR_bike_speeder_large", "OpenCinVrokPath1", "OpenCinVrok1");
        MU::Goto(H(20), "OpenCinFerrowBikePath1", false);
        MU::Goto(H(21), "OpenCinTobrenBikePath1", false);
        B(72) = true;
    }
    if (opening && !B(80) && MU::GetDistance(H(22), H(20)) < 200.0f) {
        MU::Goto(H(22), "OpenCinVrokPath1", true);
        B(80) = true;
    }
    if (opening && !B(68) && MU::GetDistance(H(20), "OpenCinFerrowBikePath1", 5) < 30.0f) {
        BeginTimer(T(13));
        B(68) = true;
        MU::Stop(H(20));
    }
    if (opening && T(13) > 0.2f) {
        FireOnce(T(13));
        for (int n = 0; n < 6; ++n)
            H(23 + n) = Actor("QOR_bike_speeder_large", kVrokPaths[n], kVrokLabels[n]);
        for (int n = 0; n < 6; ++n) MU::SetVelocForward(H(23 + n), 130.0f);
        for (int n = 0; n < 6; ++n) MU::Goto(H(23 + n), kVrokPaths[n], true);
        // Three timers begun together turn the six bikes off in pairs: H(23) and H(24) after 5.5,
        // H(25) and H(26) after 6, H(27) and H(28) after 6.5.
        BeginTimer(T(6));
        BeginTimer(T(7));
        BeginTimer(T(8));
    }
    if (opening && !B(69) && MU::GetDistance(H(21), "OpenCinTobrenBikePath1", 6) < 20.0f) {
        B(69) = true;
        MU::Stop(H(21));
    }
    // T(6) is stopped here without being set to 0, so B(73) is what keeps this block from
    // repeating; the next two blocks work the same way.
    if (opening && !B(73) && T(6) > 5.5f) {
        Voice("WKV08_03");
        Voice("FRV08_04");
        Voice("FRV08_05");
        Voice("TBV08_06");
        MU::Goto(H(23), "OpenCinVrokPath2a", true);
        MU::Goto(H(24), "OpenCinVrokPath3a", true);
        B(73) = true;
        StopTimer(T(6));
    }
    if (opening && !B(74) && T(7) > 6.0f) {
        MU::Goto(H(25), "OpenCinVrokPath4a", true);
        MU::Goto(H(26), "OpenCinVrokPath5a", true);
        B(74) = true;
        StopTimer(T(7));
    }
    if (opening && !B(75) && T(8) > 6.5f) {
        MU::Goto(H(27), "OpenCinVrokPath6a", true);
        MU::Goto(H(28), "OpenCinVrokPath7a", true);
        B(75) = true;
        StopTimer(T(8));
        // Both timers start with the last pair's turn, so H(21) leaves 7 after it and H(20) 8
        // after it.
        BeginTimer(T(9));
        BeginTimer(T(12));
    }
    if (opening && B(75) && T(9) > 7.0f) {
        MU::Goto(H(21), "OpenCinTobrenBikePath2", false);
        FireOnce(T(9));
    }
    if (opening && B(75) && T(12) > 8.0f) {
        MU::Goto(H(20), "OpenCinFerrowBikePath2", false);
        FireOnce(T(12));
    }
}

// Stanzas 19 to 21: the shortcut bonus, complete once the player has passed through both regions.
void Tervo1Script::Shortcuts() {
    // Each visit is latched on its own, so the regions may be passed in either order and at
    // different times.
    if (!B(65) && MU::IsInsideRegion(H(3), "shortcut1")) B(65) = true;
    if (!B(66) && MU::IsInsideRegion(H(3), "shortcut2")) B(66) = true;
    if (!B(67) && B(65) && B(66)) {
        MU::BonusObjectiveComplete(H(17), true);
        MU::RemoveText();
        MU::DisplayText("missions.Tervo1.text.str0011", 5.0f, -1.0f);
        B(67) = true;
    }
}

// Stanzas 22 to 32: the end of the opening, then the chase itself.
void Tervo1Script::Chase() {
    // Runs once, in the first turn in which the opening cut-scene is no longer running, whether it
    // played to its end or stopped sooner.
    if (B(8) && B(7) && !MU::IsCinRunning(H(11))) {
        MU::SetVisible(H(14), true);
        MU::SetCollidable(H(14), true);
        MU::SetVisible(H(47), true);
        // Drops opening lines still waiting in the queue, which would otherwise be spoken over the
        // chase.
        MU::FlushSoundQueue();
        for (int n = 0; n < kPlims; ++n) MU::GotoDirect(Plim(n), "plim1path", false);
        for (int n = 0; n < kPlims; ++n) MU::SetMaxHealth(Plim(n), 45.0f);
        for (int n = 0; n < kPlims; ++n) MU::SetCurHealth(Plim(n), 45.0f);
        MU::DisplayText("missions.Tervo1.text.str0000", 6.0f, -1.0f);
        MU::SetTeamNum(H(3), 1);
        for (int n = 0; n < kPlims; ++n) MU::SetTeamNum(Plim(n), 2);
        // Spreads the PLIMs along the path they share: H(4) stays where it is, while the others
        // start from points 3, 5, 7 and 9.
        MU::MoveObject(H(5), "plim1path", 3, true);
        MU::MoveObject(H(6), "plim1path", 5, true);
        MU::MoveObject(H(7), "plim1path", 7, true);
        MU::MoveObject(H(8), "plim1path", 9, true);
        for (int n = 0; n < kPlims; ++n) MU::SetVelocForward(Plim(n), 190.0f);
        MU::SetVelocForward(H(3), 150.0f);
        for (int h : {22, 23, 24, 25, 26, 27, 28, 21, 20, 29, 30, 31, 32, 33}) MU::RemoveObject(H(h));
        MU::SetOriginalFog(0.0f);
        MU::PlayMusic("CU2_V1_T03_01", true);
        B(8) = false;
        // The chase clock. It decides the H(15) bonus, which is lost once it reaches 141.
        BeginTimer(T(2));
        // B(11), B(10) and B(13) arm the tests for an escape, the player's death and the loss of
        // all PLIMs. They are raised here so that nothing during the opening can end the mission.
        B(11) = true;
        B(10) = true;
        B(13) = true;
        B(14) = false;
        B(15) = false;
    }
    if (!B(0) && T(2) >= 141.0f) {
        MU::BonusObjectiveFailed(H(15));
        B(0) = true;
    }
    // The marker sits on the PLIM strictly nearest to the player; a tie leaves it where it is.
    float distance[kPlims];
    for (int n = 0; n < kPlims; ++n) distance[n] = MU::GetDistance(H(3), Plim(n));
    for (int n = 0; n < kPlims; ++n) {
        if (B(33 + n)) continue;
        bool nearest = true;
        // With distances 120, 90, 200, 90 and 300 neither of the two at 90 is strictly smaller
        // than the other, so no PLIM passes and the marker is not moved.
        for (int m = 0; m < kPlims; ++m)
            if (m != n && !(distance[n] < distance[m])) nearest = false;
        if (!nearest) continue;
        MU::Objectify(Plim(n), "missions.Tervo1.marker.str0000", false, true, 0.0f);
        for (int m = 0; m < kPlims; ++m) {
            if (m == n) continue;
            MU::RemoveObjectify(Plim(m));
            B(33 + m) = false;
        }
        B(33 + n) = true;
    }
    if (!B(1) && MU::GetDistance(H(3), H(1)) < 1000.0f && !B(8)) {
        FlySpeed(H(1), 20.0f);
        MU::Goto(H(1), "collector2path", true);
        B(1) = true;
    }
    if (!B(2) && MU::GetDistance(H(3), H(2)) < 1000.0f && !B(8)) {
        FlySpeed(H(2), 20.0f);
        MU::Goto(H(2), "collector3path", true);
        B(2) = true;
    }
    // The PLIMs speed up while the player is close and fall back to their cruising speed otherwise.
    if (!B(8)) {
        for (int n = 0; n < kPlims; ++n) {
            const PlimSpeed& s = kPlimSpeeds[n];
            // For Plim(0) the change comes at 300: 320 away it drops to 190, 280 away it goes up
            // to 200, and at exactly 300 it keeps the speed it has.
            if (!B(s.slowFlag) && MU::GetDistance(H(3), Plim(n)) > s.range) {
                MU::SetVelocForward(Plim(n), 190.0f);
                B(s.slowFlag) = true;
                B(s.fastFlag) = false;
            }
            if (!B(s.fastFlag) && MU::GetDistance(H(3), Plim(n)) < s.range) {
                MU::SetVelocForward(Plim(n), s.fastSpeed);
                B(s.fastFlag) = true;
                B(s.slowFlag) = false;
            }
        }
    }
    for (const DistanceText& text : kDistanceTexts) {
        if (B(text.flag) || B(15)) continue;
        bool reached = false;
        for (int n = 0; n < kPlims && !reached; ++n) reached = MU::IsInsideRegion(Plim(n), text.region);
        if (!reached) continue;
        MU::RemoveText();
        MU::DisplayText(text.key, 7.0f, -1.0f);
        B(text.flag) = true;
    }
    // Losses are counted from the last PLIM to the first.
    for (int n = kPlims - 1; n >= 0; --n) {
        // The flags run against the PLIM order: Plim(4) uses B(58) and Plim(0) uses B(62).
        bool& counted = B(58 + (kPlims - 1 - n));
        if (!counted && !MU::IsAlive(Plim(n))) {
            F(2) = F(2) - 1.0f;
            counted = true;
        }
    }
    // Tested after the whole count, so two losses in one turn that take F(2) from 3 to 1 play this
    // line and skip the one for 2.
    if (!B(64) && F(2) == 1.0f) {
        Voice("FRV08_15");
        B(64) = true;
    }
    if (!B(63) && F(2) == 2.0f) {
        Voice("FRV08_14");
        B(63) = true;
    }
    if (B(13)) {
        bool allLost = true;
        for (int n = 0; n < kPlims; ++n) allLost = allLost && !MU::IsAlive(Plim(n));
        if (allLost) {
            // Freezes the chase clock at the last loss, so the wait on T(1) does not count. A
            // chase won at 139 still earns the bonus although Victory settles it 4 later.
            StopTimer(T(2));
            BeginTimer(T(1));
            B(13) = false;
        }
    }
}

// Stanzas 33 to 36: the bonuses settled, the winning cut-scene and its actors.
void Tervo1Script::Victory() {
    // T(1) is not stopped after this, so B(12) is what keeps the block to one run.
    if (!B(12) && T(1) > 4.0f) {
        if (MU::GetCurHealth(H(3)) > 190.0f)
            MU::BonusObjectiveComplete(H(16), true);
        else
            MU::BonusObjectiveFailed(H(16));
        if (T(2) < 141.0f)
            MU::BonusObjectiveComplete(H(15), true);
        else
            MU::BonusObjectiveFailed(H(15));
        if (!B(67)) MU::BonusObjectiveFailed(H(17));
        H(35) = Actor("YOV_bike_speeder_tobren", "WinCinFerrowBikePath", "WinCinTobren");
        H(39) = Actor("QOR_bike_speeder_large", "WinCinVrokBikePath", "WinCinVrok");
        H(34) = Actor("YOV_inf_ferrow_cin", "WinCinFerrowEndPath", "WinCinFerrow");
        MU::Goto(H(39), "WinCinVrokBikePath", true);
        MU::GotoFire(H(35), "WinCinFerrowBikePath", true, true, true, false);
        MU::SetVelocForward(H(39), 125.0f);
        // Left with 1 health and no shield, the bike cannot outlast the 1000 damage dealt to it in
        // the next block.
        MU::SetCurHealth(H(39), 1.0f);
        MU::SetCurShield(H(39), 0.0f);
        MU::SetFogRange(200.0f, 1800.0f, 2.0f);
        MU::RemoveText();
        H(13) = MU::RunCin("wincin", true, true);
        MU::PlayMusic("CU4_V1_T03_04", true);
        MU::ObjectiveComplete(I(0));
        B(12) = true;
        // Lets Outcome wait for this cut-scene and end the mission, and at the same time switches
        // off the blocks of Opening.
        B(14) = true;
        BeginTimer(T(10));
        MU::SetVisible(H(3), false);
    }
    if (T(10) > 3.0f) {
        // T(11) is chained to T(10), so the three voice lines come about 7 after the winning
        // cut-scene starts.
        BeginTimer(T(11));
        MU::DamageObject(H(39), 1000.0f, 1000.0f);
        FireOnce(T(10));
        MU::Goto(H(35), "WinCinFerrowBikePath", false);
        H(36) = Actor("YOV_bike_speeder_tobren", "WinCinFerrowPath1", "WinCinFerrow1");
        MU::Goto(H(36), "WinCinFerrowPath1", true);
        H(41) = Actor("tvx_bldg_crane", "WinCinCranePath", "WinCinCrane");
    }
    if (T(11) > 4.0f) {
        FireOnce(T(11));
        Voice("TBV08_07");
        Voice("FRV08_08");
        Voice("FRV08_09");
    }
    if (B(14) && !B(77) && MU::GetCinId(H(13)) == 3) {
        H(37) = Actor("YOV_inf_tobren_cin", "WinCinFerrowPath2", "WinCinFerrow2");
        MU::RemoveObject(H(36));
        MU::RemoveObject(H(35));
        MU::Goto(H(37), "WinCinFerrowPath2", true);
        for (int n = 0; n < 4; ++n) H(42 + n) = Actor("qor_fly_fighter", kShipPaths[n], kShipLabels[n]);
        H(46) = Actor("QOR_fly_skellex_tvx3", kShipPaths[4], kShipLabels[4]);
        MU::SetApplyDynamics(H(46), true);
        MU::Land(H(46), "WinCinShipLandPath", 0, 80.0f);
        // Each fighter flies its path twice: the second order waits in the queue behind the first.
        for (int n = 0; n < 4; ++n) {
            MU::Goto(H(42 + n), kShipPaths[n], true);
            // The flag takes no handle, so it is raised for one order and lowered at once; left
            // on, it would also apply to the orders given after it.
            MU::SetQueueFlag(true);
            MU::Goto(H(42 + n), kShipPaths[n], true);
            MU::SetQueueFlag(false);
        }
        B(77) = true;
    }
}

// Stanzas 37 to 42: the player's loss, a PLIM's escape, and the mission's end after its cut-scene.
void Tervo1Script::Outcome() {
    if (B(10) && !MU::IsAlive(H(3))) {
        BeginTimer(T(3));
        B(10) = false;
    }
    // T3 is never stopped: from here on the loss is asked for again in every turn.
    if (!B(10) && T(3) > 4.0f) B(15) = true;
    if (B(11)) {
        bool escaped = false;
        for (int n = 0; n < kPlims && !escaped; ++n)
            escaped = MU::IsAlive(Plim(n)) && MU::IsInsideRegion(Plim(n), "endarea");
        if (escaped) {
            // Team 0 is allied with the player's team 1, so the PLIMs stop being enemies while the
            // losing cut-scene plays.
            for (int n = 0; n < kPlims; ++n) MU::SetTeamNum(Plim(n), 0);
            MU::RemoveText();
            MU::SetFogRange(200.0f, 1800.0f, 2.0f);
            H(12) = MU::RunCin("losecin", true, true);
            BeginTimer(T(14));
            B(11) = false;
            B(15) = true;
        }
    }
    if (T(14) > 3.0f) {
        Voice("tbv08_06a");
        FireOnce(T(14));
    }
    if (B(14) && !MU::IsCinRunning(H(13))) {
        MU::MissionSuccess();
        B(14) = false;
    }
    // After an escape this holds MissionFailure back until the losing cut-scene has ended; B(15)
    // already silences the distance texts in the meantime.
    if (B(15) && !MU::IsCinRunning(H(12))) {
        MU::MissionFailure();
        B(15) = false;
    }
}
