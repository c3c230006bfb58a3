// A unit controller that chooses fights of its own: while it waits, patrols or defends, it looks for
// enemies every 1.5 to 2.5 s (at once when hit), attacks one in a SUBATTACK state while the fight
// suits the order it interrupted, and then resumes that order.
#pragma once

#include "engine/core/KedoVector.h"
#include "game/ai/world/Rv_Controller.h"

class Rv_OffensiveController : public Rv_Controller {
public:
    KEDO_TYPE(Rv_OffensiveController, Rv_Controller)

    Rv_OffensiveController(GameObject* unit, const CraftAiParams* ai) : Rv_Controller(unit, ai) {}
    explicit Rv_OffensiveController(KedoObject* object, int footprint = 1)
        : Rv_Controller(object, footprint) {}
    Rv_OffensiveController(const Rv_OffensiveController& other, KedoObject* object);

    using Rv_Controller::CreateClone;
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    bool DoSubTask() override;
    bool ExecutingSubCommand() const override { return subCommand != 0; }
    // Whether the enemy may be fought without leaving the order of the state.
    bool ShouldAttack(int s);

    GameObject* GetEnemy() const { return enemy; }
    float GetNextSearchTime() const { return nextSearchTime; }

protected:
    void InitSubAttack() override;

    float nextSearchTime = -100.0f;
    float anchorTime = -100.0f;
    GameObject* enemy = nullptr;
    GameObject* defended = nullptr;
    KedoVector3 myAnchor{0.0f, 0.0f, 0.0f};
    KedoVector3 enemyAnchor{0.0f, 0.0f, 0.0f};
};
