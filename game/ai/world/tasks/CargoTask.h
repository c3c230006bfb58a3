// The task of the CARGO state. A waiting unit stands (and fights) in its pick-up region, looks
// every one to two seconds for a friendly rescuer landed in that region, walks to it and boards:
// it leaves the world and the carrier's cargo record keeps what is needed to rebuild it. A unit
// rebuilt at a drop walks to a point beside its carrier and is done. A carrier that takes off or
// disappears before the unit reaches it sends the unit back to waiting.
#pragma once

#include "game/ai/world/tasks/Rv_Task.h"

class CargoTask : public Rv_Task {
public:
    enum Phase { kBoarding = 0, kLeaving = 1 };

    static constexpr float kSearchRange = 300.0f;
    static constexpr float kSideGap = 15.0f;
    static constexpr float kReached = 5.0f;

    // Waiting for a carrier (wait set) or leaving the given carrier after a drop.
    CargoTask(Rv_Controller* owner, bool wait, int carrier);

    int GetCarrier() const { return mCarrier; }
    unsigned int GetRegion() const { return mRegion; }
    int GetPhase() const { return mPhase; }
    bool IsAboard() const { return mAboard != 0; }
    float GetNextSearch() const { return mNextSearch; }

protected:
    void InitState() override;
    void CleanState() override;
    void DoState() override;

private:
    void SetCargoGoto();
    void Search();
    void Approach();
    GameObject* CarrierObject() const;

    float mNextSearch = -100.0f;
    int mCarrier = 0;
    unsigned int mRegion = 0;
    int mPhase = kBoarding;
    int mAboard = 0;
};
