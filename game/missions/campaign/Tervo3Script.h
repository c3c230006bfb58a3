// The Tervo3 mission's script (convoy escort, city, excavation and boss fight).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

#include <initializer_list>

class Tervo3Script : public ScriptFrame<128, 1, 322, 3, 39> {
public:
    void Setup() override;
    void Execute() override;

    // The further integer after the timers: the stage word E0.
    int mFurtherInts[1] = {};

private:
    int& Stage() { return mFurtherInts[0]; }
    void FirstTurn();
    void Watchers();
    // The stages by the value of the stage word.
    void OpeningMarches();                  // 0
    void OpeningCutScene();                 // 1
    void Convoy();                          // 2
    void SaveCity(int savePoint, int next); // 3 and 8
    void RestoreAfterConvoy();              // 4
    void City();                            // 7
    void RestoreAfterCity();                // 9
    void HandOver();                        // 10
    void MidCutScene();                     // 11
    void Excavation();                      // 12
    void SaveExcavation();                  // 5
    void RestoreAfterExcavation();          // 6
    void BossCutScene();                    // 13
    void BossFight();                       // 14
    void AfterBoss();                       // 15
    void Ending();                          // 16
    void TestFight();                       // 18
    void ConvoyLost();                      // 19
    void TestHandOver();                    // 20
    // Both restores: the act-1 objects removed, the convoy units read back; answers whether all
    // seven were saved alive.
    void RemoveActOne();
    bool LoadConvoy();
    void ConvoyBonus(bool allAlive);
    void MidCutSceneEnd();
    void ConvoySetUp();
    void WallCollapse();
    void HiddenGroupRegroups();
    void CountAnnouncement();
    void ConvoyArrival();
    void Roaming(bool left);
    void WheeledFlock(int flock);
    void EndOfConvoy();
    void ExcavationSetUp();
    void WheeledRespawn();
    void NodeFalls();
    void BossCutSceneSetUp();
    void BossCutSceneEnd();
    // The boss's attack cycle and special weapon, shared by the fight and the test fight.
    void AttackRows(bool test);
    void SendBossToWreck();
    bool AnyAlive(std::initializer_list<int> handles);
};
