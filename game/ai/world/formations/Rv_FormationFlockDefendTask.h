// Sends the squad mates to defend one point. Never ends by itself.
#pragma once

#include "game/ai/world/formations/Rv_FormationFlockTask.h"

class Rv_FormationFlockDefendTask : public Rv_FormationFlockTask {
public:
    Rv_FormationFlockDefendTask(FormationFlockCtrl* owner, const KedoVector3& position);
    ~Rv_FormationFlockDefendTask() override;

    void InitState() override;
    void CleanState() override;
    void DoState() override {}
};
