// Sends the squad mates at one target, or without one lets each engage on its own (they wait and
// fire at whatever comes). With a target it ends once the target is gone or no longer an enemy of
// the leader; without one it never ends by itself.
#pragma once

#include "game/ai/world/formations/Rv_FormationFlockTask.h"

class Rv_FormationFlockAttackTask : public Rv_FormationFlockTask {
public:
    explicit Rv_FormationFlockAttackTask(FormationFlockCtrl* owner);
    Rv_FormationFlockAttackTask(FormationFlockCtrl* owner, GameObject* target);
    ~Rv_FormationFlockAttackTask() override;

    void InitState() override;
    void CleanState() override;
    void DoState() override;

private:
    GameObject* Target() const;
};
