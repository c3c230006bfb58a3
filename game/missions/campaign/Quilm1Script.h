// The Quilm1 mission's script (the rescues, base bombardment and transport departure).
#pragma once

#include "game/missions/campaign/ScriptFrame.h"

class Quilm1Script : public ScriptFrame<81, 0, 336, 14, 38> {
public:
    void Setup() override;
    void Execute() override;

private:
    // What runs every turn before the stage: the first turn, then the standing systems in order.
    void FirstTurn();
    void MortarSpawners();
    void Fighters();
    void BackgroundArmies();
    void Bonuses();
    // The stages, one a turn, chosen by the stage integer.
    void Opening();
    void DropOff();
    void Convoy();
    void SaveCheckpoint();
    void RestoreCheckpoint();
    void SecondRescue();
    void KnightsReturn();
    void Departure();
    void Victory();
    // The checks that end every turn.
    void Outcome();

    // Shared by the bombardment and the departure: the four carriers with their mortar tanks, and
    // the lines that report the base's losses.
    void CarrierSystem();
    void BaseDamageLines();
    // Whether the stage's convoy has arrived, lost transports or was wiped out.
    void ConvoyLosses();
};
