// A one-shot key-frame animation tied to one fire point of a weapon: a barrel sliding back, a tube
// turning. It plays on the consecutive run of the skeleton's end effectors that lie under one node
// of the unit, writing the sampled poses into a channel and solving the effectors' nodes.
//
// Idle (no plays left, time at the end) until a shot starts it; a current rate of 0 holds it.
#pragma once

class KedoAnimation;
class KedoEffectorChannel;
class KedoObject;
class KedoSkeleton;

class WeaponAnimation {
public:
    // Where a finished record rests: just short of the frame count, so the closing key is not
    // sampled.
    static constexpr float kEndFraction = 0.99998474f;

    // The effectors bound under `node` (the first consecutive run of them); idle at its end time.
    WeaponAnimation(KedoSkeleton* skeleton, KedoEffectorChannel* channel, KedoAnimation* animation,
                    KedoObject* node, float scale);

    void Update(float dt);
    // A shot from the slot's fire point plays it once from the start.
    void Start() {
        mTime = 0.0f;
        mPlaysLeft = 1;
    }
    // A paused record holds its frame until resumed.
    void SetPaused(bool paused) { mCurrentRate = paused ? 0.0f : mRate; }

    int GetFirstEffector() const { return mFirst; }
    int GetEffectorCount() const { return mCount; }
    float GetRate() const { return mRate; }
    int GetFrameCount() const { return mFrameCount; }
    float GetTime() const { return mTime; }
    int GetPlaysLeft() const { return mPlaysLeft; }
    float GetCurrentRate() const { return mCurrentRate; }
    float GetEndTime() const { return float(mFrameCount) * kEndFraction; }

private:
    KedoSkeleton* mSkeleton;
    KedoEffectorChannel* mChannel;
    KedoAnimation* mAnimation;
    int mFirst = 0;
    int mCount = 0;
    float mRate = 0.0f;
    int mFrameCount = 0;
    float mScale = 1.0f;
    float mTime = 0.0f;
    int mPlaysLeft = 0;
    float mCurrentRate = 0.0f;
};
