// The task that makes a unit fight one target (or the members of a team): it drives toward the
// target along a planned route until the unit is within half its engage range and on target, then
// runs the unit class's attack patterns in turn, each for its duration of clock time (the clock
// runs only while the target is close enough), cyclically. The attack runs (KAMIKAZE, BOMBARD,
// BUZZ) steer around the target; the other patterns hold the unit in place while it aims and fires.
#pragma once

#include "game/ai/Rv_Controller.h"
#include "game/ai/Rv_Task.h"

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

private:
    void Approach();
    void SteerTo(const KedoVector3& destination, const KedoVector3& facing);
    void SetPatterns(const AttackPatternDesc* list, int count);
    float TopSpeed() const;
    float Altitude() const;
    KedoVector3 SubTargetPosition() const;
    void DoKamikazeChecks(float dist2);
    void DoBombardChecks(float dist2);
    void DoBuzzChecks();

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
    KedoVector3 sideDirection{0.0f, 0.0f, 0.0f};
    bool hasSide = false;
};
