// The controller of the player's squad: the player's unit leads and its squad orders become tasks
// for the squad mates: regroup (Follow), attack a target or engage freely (AttackTarget), hold a
// point (Defend) and Stop. The squad ends with its leader.
#pragma once

#include "game/ai/world/formations/FormationFlockCtrl.h"

class PlayerFormationCtrl : public FormationFlockCtrl {
public:
    KEDO_TYPE(PlayerFormationCtrl, FormationFlockCtrl)

    PlayerFormationCtrl(Team* team, Formation kind);
    ~PlayerFormationCtrl() override;

    void Update(float dt) override;
    void ChangeState(int code) override;
    void InitState() override;
    void CleanState() override;
    void DoState() override;
    // Squad mates may stray three times as far as a computer-driven formation's followers.
    float GetOutOfFormationSeparation() const override { return 3.0f * GetFormationSeparation(); }

    // The squad-order display of player 0's bars and the cut-scene view live above the AI; the main
    // loop registers them. Unset, the display is left alone and no view counts as a cut-scene.
    struct Hooks {
        bool (*squadInterfaceEnabled)() = nullptr;
        void (*enableSquadInterface)() = nullptr;
        void (*disableSquadInterface)() = nullptr;
        bool (*isCinematicView)() = nullptr;
    };
    static Hooks sHooks;

private:
    void ReleaseTask();
    void PlayMateDeath() const;
};
