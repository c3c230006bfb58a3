// The pause and mission-end statistics screen. (Stand-in: its objective group, to which the
// objective display appends the objectives' widgets, the boundaries of the objective texts and the
// count of its bonus line.)
#pragma once

#include "game/shell/widgets/IFGroup.h"

class IFSPauseStat {
public:
    // The tops and wrap widths of the regular and the bonus objectives.
    static void GetTextBoundaries(float& objectiveY, float& objectiveWidth, float& bonusY, float& bonusWidth);
    // The screen's objective group; made on first use.
    static IFGroup* GetObjectiveGroup();
    // Unlinks a widget from the objective group without deleting it.
    static void RemoveObject(IFObject* object);
    // Disposes of the group's widgets, as the statistics view does after a mission.
    static void DisposeObjectives();
    // The bonus line: how many bonuses the mission just won unlocked (0 hides it). (Stand-in: the
    // count is recorded for the screen to show.)
    static void SetBonusText(unsigned char count) { sBonusCount = count; }
    static inline unsigned char sBonusCount = 0;
};
