// Keeps a flock in formation: tells the followers to follow the leader, recomputes their slots
// every step and paces a computer-driven leader so that the formation keeps up. Never ends.
#pragma once

#include "game/ai/world/formations/Rv_FormationFlockTask.h"

class Rv_FormationFlockFollowTask : public Rv_FormationFlockTask {
public:
    explicit Rv_FormationFlockFollowTask(FormationFlockCtrl* owner);
    ~Rv_FormationFlockFollowTask() override;

    void InitState() override;
    void CleanState() override;
    void DoState() override;

private:
    void InitFollow();
    void DoFollow();
    void CleanFollow();
    void RestoreLeaderSpeed();
};
