// The task that makes a unit fight one target (or the members of a team): it drives toward the
// target along a planned route until the unit is within half its engage range and on target, then
// runs the unit class's attack patterns in turn, each for its duration of clock time (the clock
// runs only while the target is close enough), cyclically. Each pattern is a sub-state with its own
// Init and Do: strafing, stand-off and buzzing runs, charges and circles, stand-off bands, melee
// strikes, secondary-weapon turns and retreats.
#pragma once

#include "game/ai/world/Rv_Controller.h"
#include "game/ai/world/tasks/Rv_Task.h"

class Team;

class Rv_AttackTask : public Rv_Task {
public:
    Rv_AttackTask(Rv_Controller* owner, const AttackPatternDesc* patterns, int count, Team* team);
    Rv_AttackTask(Rv_Controller* owner, const AttackPatternDesc* patterns, int count, GameObject* target,
                  KedoObject* subTarget);

    // The next entry of the list, cyclically; its duration becomes the pattern deadline.
    void DetermineNextPattern();
    float GetKamikazeDist();
    float GetPatternDeadline() const { return patternEndTime; }
    int GetPatternIndex() const { return patternIndex; }
    const KedoVector3& GetApproachPoint() const { return approachPoint; }
    float GetClockRangeSq() const { return clockRangeSq; }
    float GetCircleStrafeDist();
    float GetSimpleDist();
    float GetLazyDist();
    // Holding position without a primary weapon, whose reach the melee distance is made of.
    float GetMeleeDist();
    KedoVector3 GenerateLazyDest();
    KedoVector3 GenerateMeleeDest();
    int GetRingFactor() const { return ringFactor; }
    int GetCircleDirection() const { return circleDirection; }
    int GetBullrushPhase() const { return bullrushPhase; }
    bool IsStuck() const { return stuck; }
    bool IsLazyMoving() const { return lazyMoving; }
    float GetLazyFactor() const { return lazyFactor; }
    const KedoVector3& GetFleeFacing() const { return fleeFacing; }

    // The ring the next circling attacker takes, 1 to 4 in turn; shared by every attack task and
    // kept from mission to mission.
    static int sStrafeDistFactor;

protected:
    void InitState() override;
    void CleanState() override;
    void DoState() override;

    void InitKamikaze();
    void DoKamikaze();
    void InitBombard();
    void DoBombard();
    void InitBuzz();
    void DoBuzz();
    void InitWait() override;
    void InitBullrush();
    void DoBullrush();
    void InitCircleStrafe();
    void DoCircleStrafe();
    void InitFlee();
    void DoFlee();
    void InitLazy();
    void DoLazy();
    void DoSimple();
    void DoMelee();
    void InitSecondary();
    void DoSecondary();
    void CleanSecondary();

private:
    void Approach();
    void SteerTo(const KedoVector3& destination, const KedoVector3& facing);
    // CalcControlsFromDest of the unit's physics into the owner's controls.
    void Drive(const KedoVector3& destination, float speed, const KedoVector3& facing);
    void SetPatterns(const AttackPatternDesc* list, int count);
    float TopSpeed() const;
    float Altitude() const;
    KedoVector3 SubTargetPosition() const;
    void DoKamikazeChecks(float dist2);
    void DoBombardChecks(float dist2);
    void DoBuzzChecks();
    void DoBullrushChecks(float dist2);
    // The engagement check and the ring check of the stand-off patterns; true when the pattern's
    // own Do may run.
    bool InRing(float dist2, float distance);
    KedoVector3 StandOffPoint(float distance) const;
    float BrakingDist() const;
    void Stand();
    const AttackPatternDesc* Running() const;

    AttackPatternDesc patterns[Rv_Controller::kMaxPatterns];
    int patternCount = 0;
    int patternIndex = 0;
    float lastAimedTime = 0.0f;
    float clockRangeSq = 0.0f;
    KedoVector3 approachPoint{0.0f, 0.0f, 0.0f};
    float runStart = 0.0f;
    float runLimit = 0.0f;
    float progressCheckTime = 0.0f;
    KedoVector3 recordedTarget{0.0f, 0.0f, 0.0f};
    bool nearGotoPoint = false;
    float nearSince = -1.0f;
    KedoVector3 buzzDirection{0.0f, 0.0f, 0.0f};
    float buzzActive = 0.0f;
    float patternTimer = 0.0f;
    int bullrushPhase = 0;
    bool stuck = false;
    float unstickTime = 0.0f;
    float unstickThrottle = 0.0f;
    int circleDirection = 1;
    int ringFactor = 1;
    float fleeReplanTime = -1.0f;
    KedoVector3 fleeFacing{0.0f, 0.0f, 0.0f};
    bool faceTargetWhileFleeing = false;
    float lazyFactor = 8.0f;
    bool lazyMoving = false;
    KedoVector3 sideDirection{0.0f, 0.0f, 0.0f};
    bool hasSide = false;
};
