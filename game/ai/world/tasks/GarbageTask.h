// The task of the GARBAGE state: a flying collector follows its path as a go-to task does, and at
// every new path point, or while the first player's unit is within 90 m of its beam weapon, it
// stops in the air and holds its primary trigger (the collecting beam); after 2 s a beam effect
// stands on the ground below the weapon. Collecting ends 10 s after the last trigger, and the
// craft stays braked 3.5 s longer before it flies on.
#pragma once

#include "game/ai/world/tasks/GotoTask.h"

class ParticleEmitterDesc;
class ParticleEmitterObject;

class GarbageTask : public GotoTask {
public:
    static constexpr float kPlayerReach = 90.0f;
    static constexpr float kBeamDelay = 2.0f;
    static constexpr float kCollectTime = 10.0f;
    static constexpr float kBrakeTime = 3.5f;

    GarbageTask(Rv_Controller* owner, Path* path, bool startAtClosest, bool topSpeed);
    ~GarbageTask() override;

    bool IsCollecting() const { return mCollecting; }
    ParticleEmitterObject* GetBeam() const { return mBeam; }
    float GetSavedMinimumFly() const { return mSavedMinimumFly; }

protected:
    void InitState() override;
    void DoState() override;

private:
    void DropBeam();

    bool mCollecting = false;
    float mRefreshTime = 0.0f;
    float mChangeTime = 0.0f;
    float mSavedMinimumFly = 0.0f;
    KedoVector3 mLastPoint{0.0f, 0.0f, 0.0f};
    ParticleEmitterDesc* mBeamEffect = nullptr; // one reference
    ParticleEmitterObject* mBeam = nullptr;     // one reference
};
