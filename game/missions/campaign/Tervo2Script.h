// The Tervo2 mission's script (the convoys).
#pragma once

#include "game/missions/ScriptTypes.h"
#include "game/missions/campaign/ScriptFrame.h"

class Tervo2Script : public ScriptFrame<130, 24, 221, 3, 11> {
public:
    void Setup() override;
    void Execute() override;

private:
    // The stanzas in their order, in groups.
    void FirstTurn();
    void Restore();
    void Opening();
    void FirstAct();
    void FirstConvoyEscape();
    void SecondAct();
    void Ending();
    void Closing();

    // A convoy of 17 units (transports, tanks, bikes from handle `first` on) in its flock's slots.
    void CreateConvoy(int first, int flock, const char* pattern, int team, Quat rotation);
    // Escort group `group` (0 to 3: A, B, C, D) of the convoy from handle `first` leaves the
    // convoy's flock for a flock of its own; `groups` is the handle of the convoy's group C.
    void SplitGroup(int first, int flock, int groups, int group);
    // The eight tanks of the convoy from handle `first` turn on the player once shot by it.
    void Retaliation(int first, int doneFlags);
    // The three transports' markers, then their health bars.
    void MarkTransports(int first, const char* marker);
    // Whether the mission time has passed the deadline in float f.
    bool Passed(int f);
};
