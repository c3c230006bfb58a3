// WalkerPhysics, its look: the named animation channels chosen and weighted from the body's motion,
// and the feet planted on the ground under them with a footfall at each touchdown.
#include "game/objects/units/walker/WalkerPhysics.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoRand.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/units/SolveEffector.h"
#include "platform/sound/Sound.h"

#include <algorithm>
#include <bit>
#include <cmath>

// Entries must stay in the order of the Channel enum, which indexes them. FindChannels hashes
// these names, while OpenChannels hashes its own literals for every channel but the base, so a
// renamed channel has to change in both places or the lookup asks for a different one.
const char* const WalkerPhysics::kChannelNames[kChannels] = {"Base", "Idle",   "Turn", "Side", "Walk",
                                                             "Aim",  "Weapon", "Hit",  "User"};

namespace {

// Serves both as the smallest divisor Inverse accepts and as the dead zone below which a yaw rate
// or commanded speed counts as standing still.
constexpr float kTiny = 0.0001f;

KedoVector3 V3(const KedoVector4& v) {
    return KedoVector3(v.x, v.y, v.z);
}

// Gives 0 instead of a huge number for a near-zero rate, so an animation without root motion
// yields weight 0 rather than an overflow: 2.0 gives 0.5, 0.00005 gives 0.
float Inverse(float v) {
    return std::fabs(v) > kTiny ? 1.0f / v : 0.0f;
}

// Pose 0 speaks for the whole channel, which holds because SetActive and DriveChannel write the
// same flag to every pose. A channel without poses counts as inactive.
bool Active(const KedoEffectorChannel* channel) {
    return channel && channel->GetPoseCount() > 0 && channel->GetPose(0).enabled != 0;
}

float Weight(const KedoEffectorChannel& channel) {
    return channel.GetPoseCount() > 0 ? channel.GetPose(0).weight : 0.0f;
}

void SetWeight(KedoEffectorChannel& channel, float weight) {
    for (int i = 0; i < channel.GetPoseCount(); ++i) channel.GetPose(i).weight = weight;
}

void SetActive(KedoEffectorChannel& channel, bool on) {
    for (int i = 0; i < channel.GetPoseCount(); ++i) channel.GetPose(i).enabled = on ? 1 : 0;
}

// A channel as it is opened: the weight and play count given, inactive.
KedoEffectorChannel* Open(KedoMultiChannelSkeleton& skeleton, const char* name, bool plays) {
    KedoEffectorChannel* channel = skeleton.OpenChannel(CalcStrID(name, 0));
    if (!channel) return nullptr;
    SetWeight(*channel, 0.0f);
    SetActive(*channel, false);
    // With zero plays FadeChannel takes its fade-out branch, so the idle channel stays at rest
    // until UpdateIdleChannel grants it a play.
    if (!plays) channel->SetPlays(0);
    return channel;
}

// Frame rate times the displacement per play over the frame count: metres (or radians) a second.
float PerSecond(const KedoAnimation* anim, float amount) {
    // An animation of 45 frames at 30 frames a second that moves the root 1.5 gives 30 * 1.5 / 45
    // = 1.0 a second. The sign of the displacement survives, and the updates rely on it to tell
    // left from right and back from forward.
    return anim && anim->GetFrameCount() > 0 ? anim->GetRate() * amount / float(anim->GetFrameCount()) : 0.0f;
}

// The root set's yaw over one play (first to next-to-last rotation key).
float RootYaw(const KedoAnimation* anim) {
    if (!anim || anim->GetCount() == 0) return 0.0f;
    const KedoKeyFrameSet& root = (*anim)[0];
    const int count = root.rotationKeys.GetCount();
    // At least two keys are needed because the end key is taken at count - 2; with exactly two,
    // key 0 is compared with itself.
    if (count < 2) return 0.0f;
    auto decode = [](const KedoRotationKey& k) {
        const float s = KedoKeyFrameSet::kInvKeyRange;
        return KedoQuaternion(float(k.x) * s, float(k.y) * s, float(k.z) * s, float(k.w) * s);
    };
    return decode(root.rotationKeys[0]).GetOmega(decode(root.rotationKeys[count - 2]), 1.0f).y;
}

// The effector's tip: along its node's x by the first offset (the second for a double link).
KedoVector3 TipLocal(const KedoSkeletonEndEffectorNode& effector) {
    const float along =
        effector.kind == KedoSkeletonEndEffectorNode::kDoubleLink ? effector.offset.y : effector.offset.x;
    return KedoVector3(along, 0.0f, 0.0f);
}

// The node whose frame the effector's pose position is moved in.
KedoObject* ChainRoot(const KedoSkeletonEndEffectorNode& effector) {
    // The effector's kind doubles as the number of parents to climb, so the enum's numeric values
    // matter here and in FindPose. A hierarchy that ends early gives null, and PlaceFoot then
    // leaves the pose alone.
    KedoObject* node = effector.object;
    for (int up = 0; node && up < effector.kind; ++up) node = node->GetParent();
    return node;
}

// The first primary pose whose effector is bound to the named node, to its parent (links) or to its
// grandparent (double links).
KedoEffectorPose* FindPose(KedoSkeleton& skeleton, unsigned int crc) {
    // The result points into the primary channel's own poses. MeasureRestHeights keeps it for the
    // walker's feet and MarkUnreadPoses compares it by address, so those poses must stay where
    // they are in memory.
    KedoEffectorChannel& set = skeleton.GetPrimaryChannel();
    for (int i = 0; i < set.GetPoseCount(); ++i) {
        KedoEffectorPose& pose = set.GetPose(i);
        const KedoSkeletonEndEffectorNode* effector = pose.effector;
        const KedoObject* node = effector ? effector->object : nullptr;
        for (int up = 0; node && up <= effector->kind && up <= 2; ++up, node = node->GetParent())
            if (node->GetNameCRC() == crc) return &pose;
    }
    return nullptr;
}

} // namespace

void WalkerPhysics::OpenChannels(const WalkerClass& cls) {
    using A = WalkerClass;
    if (!skeleton || skeleton->GetEffectorCount() == 0) return;
    KedoMultiChannelSkeleton& s = *skeleton;
    // The body moves by its dynamics; the animations' root motion only sets the channels' rates.
    s.SetRootDeltasRead(false);
    KedoAnimation* stand = mAnims[A::kStand];
    // The base bypasses Open because it starts active at full weight; the other channels are mixed
    // in over it and come and go.
    if (KedoEffectorChannel* base = s.OpenChannel(CalcStrID(kChannelNames[kBase], 0))) {
        base->SelectAnimation(stand, geometryScale);
        SetWeight(*base, 1.0f);
        SetActive(*base, true);
        mChannels[kBase] = base;
    }
    if (mAnims[A::kReady] || mAnims[A::kIdle1] || mAnims[A::kIdle2])
        mChannels[kIdle] = Open(s, "Idle", false);
    if (mAnims[A::kTurnL] || mAnims[A::kTurnR]) {
        // A missing turn is stood through.
        for (int a : {A::kTurnL, A::kTurnR})
            if (!mAnims[a]) mAnims[a] = stand;
        mChannels[kTurn] = Open(s, "Turn", true);
        // Index 0 is left and index 1 right, which needs kTurnL and kTurnR to be adjacent.
        // UpdateTurnChannel picks 0 for a negative yaw rate and compares it with mTurn[0], so the
        // left rate is expected to be negative.
        for (int i = 0; i < 2; ++i) {
            mTurn[i] = PerSecond(mAnims[A::kTurnL + i], RootYaw(mAnims[A::kTurnL + i]));
            mInvTurn[i] = Inverse(mTurn[i]);
        }
    }
    if (mAnims[A::kSideL] || mAnims[A::kSideR]) {
        for (int a : {A::kSideL, A::kSideR})
            if (!mAnims[a]) mAnims[a] = stand;
        mChannels[kSide] = Open(s, "Side", true);
        for (int i = 0; i < 2; ++i) {
            KedoAnimation* anim = mAnims[A::kSideL + i];
            mSide[i] = PerSecond(anim, anim ? anim->GetRootTranslation(geometryScale).x : 0.0f);
            mInvSide[i] = Inverse(mSide[i]);
        }
    }
    if (mAnims[A::kWalk] || mAnims[A::kJog] || mAnims[A::kRun] || mAnims[A::kBack]) {
        // The slower gait stands in for a missing faster one; standing for a missing walk or back.
        if (!mAnims[A::kWalk]) mAnims[A::kWalk] = stand;
        // The order matters: walk is settled first, then jog copies it, then run copies jog. A
        // class with only a walk ends with the same animation in all three gaits.
        if (!mAnims[A::kJog]) mAnims[A::kJog] = mAnims[A::kWalk];
        if (!mAnims[A::kRun]) mAnims[A::kRun] = mAnims[A::kJog];
        if (!mAnims[A::kBack]) mAnims[A::kBack] = stand;
        if (KedoEffectorChannel* walk = Open(s, "Walk", true)) {
            // Selected while still inactive so that the turn, side and walk channels have an
            // animation and phase to match when they start from rest.
            walk->SelectAnimation(mAnims[A::kWalk], geometryScale);
            mChannels[kWalk] = walk;
        }
        // Counts on the walk, jog, run and back animations following each other in the same order
        // as the Gait enum.
        for (int i = 0; i < kGaits; ++i) {
            KedoAnimation* anim = mAnims[A::kWalk + i];
            mStride[i] = PerSecond(anim, anim ? anim->GetRootTranslation(geometryScale).z : 0.0f);
            mInvStride[i] = Inverse(mStride[i]);
        }
    }
    if (mAnims[A::kHitL] || mAnims[A::kHitR] || mAnims[A::kHitB] || mAnims[A::kHitF] || mAnims[A::kLand])
        mChannels[kHit] = Open(s, "Hit", true);
    // The aim channel opens only when at least one turret animation is named; zero means none. The
    // weapon and user channels below need no animation of the class.
    bool aims = false;
    for (unsigned int anim : cls.turretAnims) aims = aims || anim != 0;
    if (aims) mChannels[kAim] = Open(s, "Aim", true);
    mChannels[kWeapon] = Open(s, "Weapon", true);
    mChannels[kUser] = Open(s, "User", false);
}

void WalkerPhysics::FindChannels() {
    // Every channel, the weapon's included, is found by name on this walker's own skeleton.
    if (skeleton) skeleton->SetRootDeltasRead(false);
    for (int i = 0; i < kChannels; ++i)
        mChannels[i] = skeleton ? skeleton->FindChannel(CalcStrID(kChannelNames[i], 0)) : nullptr;
}

// Records how high each foot's tip sits in the legs node's frame when the walker stands. PlaceFoot
// measures in the same frame, so the difference tells how far a foot is lifted, wherever the body
// is and however it leans.
void WalkerPhysics::MeasureRestHeights(const WalkerClass& cls) {
    KedoObject* owner = GetOwner();
    const auto* legs = owner ? KedoCast<KedoObject>(owner->GetChildNode()) : nullptr;
    if (!skeleton || !legs) return;
    KedoEffectorChannel& set = skeleton->GetPrimaryChannel();
    // In the base pose when there is one, else as the skeleton was loaded.
    set.SelectAnimation(mAnims[WalkerClass::kBasePose], geometryScale);
    // The pose has to be solved before the heights are read, since they come from the nodes' world
    // positions.
    skeleton->SolvePose();
    auto height = [legs](const KedoEffectorPose* pose) {
        // The effector is dereferenced unchecked because FindPose only returns poses that have
        // one.
        const KedoSkeletonEndEffectorNode& e = *pose->effector;
        return e.object ? legs->GetLocalPosition(e.object->GetWorldPosition(TipLocal(e))).y : 0.0f;
    };
    for (int i = 0; i < kMaxLegs; ++i) {
        if (cls.legEffectors[i] && (mLegPoses[i] = FindPose(*skeleton, cls.legEffectors[i])))
            mRestFootHeights[i] = height(mLegPoses[i]);
        // Runs after the leg so that a foot effector's height replaces the leg's in the same slot,
        // matching PlaceFoot, which prefers the foot pose as well.
        if (cls.footEffectors[i] && (mFootPoses[i] = FindPose(*skeleton, cls.footEffectors[i])))
            mRestFootHeights[i] = height(mFootPoses[i]);
    }
    set.SelectAnimation(nullptr, geometryScale);
}

// Every channel gets its weight and frame before the single mix at the end. Turn and side run
// ahead of walk, so the walk frame they match when starting is the one from before this step's
// advance.
void WalkerPhysics::UpdateAnimations(float dt) {
    if (!skeleton || !mChannels[kBase]) return;
    KedoEffectorChannel* walk = mChannels[kWalk];
    mChannels[kBase]->AdvanceTime(dt);
    UpdateIdleChannel(dt);
    UpdateTurnChannel(dt, walk);
    UpdateSideChannel(dt, walk);
    UpdateWalkChannel(dt, walk);
    if (KedoEffectorChannel* hit = mChannels[kHit]; Active(hit)) {
        // Once its plays are used up the hit fades at 5 a second, from full weight to nothing in
        // 0.2 seconds; until then it plays at the weight it was given.
        if (hit->GetPlays() == 0) {
            const float w = Weight(*hit) - 5.0f * dt;
            SetWeight(*hit, std::max(w, 0.0f));
            if (w <= 0.0f) SetActive(*hit, false);
        } else {
            hit->AdvanceTime(dt);
        }
    }
    UpdateUserChannel(dt);
    skeleton->MixAndSolvePose();
}

void WalkerPhysics::FadeChannel(KedoEffectorChannel& channel, float dt) {
    if (!Active(&channel)) return;
    if (channel.GetPlays() == 0) {
        const float w = Weight(channel) - 3.0f * dt;
        SetWeight(channel, std::max(w, 0.0f));
        if (w <= 0.0f) SetActive(channel, false);
    } else {
        SetWeight(channel, std::min(Weight(channel) + 5.0f * dt, 1.0f));
        channel.AdvanceTime(dt);
    }
}

// At ease, a random idle plays once now and then. With a target or one of the first three buttons
// held, the ready pose is held instead. This method only chooses the animation and the plays;
// FadeChannel at the end does the weighting.
void WalkerPhysics::UpdateIdleChannel(float dt) {
    KedoEffectorChannel* idle = mChannels[kIdle];
    if (!idle) return;
    const bool alert = attached || buttons[0] || buttons[1] || buttons[2];
    KedoAnimation* ready = mAnims[WalkerClass::kReady];
    if (!alert) {
        // About once in eight seconds at ease.
        if (!Active(idle) && KedoRand() < unsigned(536870912.0f * dt)) {
            KedoAnimation* one = mAnims[WalkerClass::kIdle1];
            KedoAnimation* two = mAnims[WalkerClass::kIdle2];
            const bool odd = gameSimWorld && (gameSimWorld->turnNumber & 1u) != 0;
            // With both idles present the parity of the turn number chooses: odd gives the first,
            // even or no world the second. With one present, that one is used.
            KedoAnimation* pick = one && two ? (odd ? one : two) : one ? one : two;
            if (pick) {
                idle->SelectAnimation(pick, geometryScale);
                idle->SetPlays(1);
                SetActive(*idle, true);
            }
        }
    } else if (!Active(idle)) {
        if (ready) {
            idle->SelectAnimation(ready, geometryScale);
            idle->SetPlays(1);
            SetActive(*idle, true);
        }
    } else if (idle->GetAnimation() == ready) {
        // Held at the ready pose while alert.
        idle->SetPlays(1);
        // Renewing the play and rewinding each step keeps FadeChannel on its fade-in branch
        // without the animation running on. When the alert ends, the remaining play runs out and
        // the channel fades.
        idle->SetFrame(0.0f);
    } else {
        // An ease idle caught by an alert is faded out first; the ready pose starts on a later
        // step, once the channel is inactive.
        idle->SetPlays(0);
    }
    FadeChannel(*idle, dt);
}

// Selects the animation, moves the weight toward its target and advances the channel. The weight
// may rise by 5 * dt and fall by 3 * dt a step: at dt 0.05, from 0.4 it reaches at most 0.65 or at
// least 0.25. The target is first clamped to 0..1, so a negative ratio counts as 0.
void WalkerPhysics::DriveChannel(KedoEffectorChannel& channel, KedoEffectorChannel* reference,
                                 KedoAnimation* anim, float weight, float rate, float startWeight, float dt) {
    const bool wasActive = Active(&channel);
    float w = Weight(channel);
    if (!wasActive || channel.GetAnimation() != anim) {
        // A channel already playing is matched against itself, one at rest against the walk
        // channel. The animation and phase are read before SelectAnimation, which replaces them.
        KedoEffectorChannel* from = wasActive ? &channel : reference;
        KedoAnimation* previous = from ? from->GetAnimation() : nullptr;
        const float phase = from ? from->GetPhase() : 0.0f;
        channel.SelectAnimation(anim, geometryScale);
        channel.SetPlays(KedoEffectorChannel::kUnlimitedPlays);
        // Enter where the pose is nearest the reference's, so the legs stay in phase.
        if (previous && anim) channel.SetFrame(previous->CalculateSingleEntryPoint(phase, anim));
        // The channel starts over from this weight.
        if (channel.GetPoseCount() > 0) w = startWeight;
    }
    // Weight and activity in one pass over the poses.
    const float now = std::clamp(std::clamp(weight, 0.0f, 1.0f), w - 3.0f * dt, w + 5.0f * dt);
    for (int i = 0; i < channel.GetPoseCount(); ++i) {
        KedoEffectorPose& pose = channel.GetPose(i);
        pose.weight = now;
        pose.enabled = 1;
    }
    // Set before the advance so that this step already runs at the new rate.
    channel.SetRate(rate);
    channel.AdvanceTime(dt);
}

namespace {

// The weight fades to nothing; the channel plays on while any is left.
void FadeOut(KedoEffectorChannel& channel, float dt) {
    // Ignores the play count, unlike FadeChannel, because DriveChannel gives its channels
    // unlimited plays and they would not run out by themselves.
    if (!Active(&channel)) return;
    const float w = Weight(channel) - 3.0f * dt;
    SetWeight(channel, std::max(w, 0.0f));
    if (w <= 0.0f)
        SetActive(channel, false);
    else
        channel.AdvanceTime(dt);
}

} // namespace

// Follows the yaw rate the body really has, not the commanded one. Below the animation's own rate
// the weight scales and the speed stays; beyond it the weight is full and the speed scales. With
// mTurn[1] at 1.5, a yaw of 0.75 gives weight 0.5 at normal rate, and 3.0 gives weight 1 at double
// rate.
void WalkerPhysics::UpdateTurnChannel(float dt, KedoEffectorChannel* walk) {
    KedoEffectorChannel* turn = mChannels[kTurn];
    if (!turn) return;
    const float w = GetOmega().y;
    if (std::fabs(w) <= kTiny) return FadeOut(*turn, dt);
    // Both sides need a usable rate; if either is near zero the channel is left as it is, neither
    // driven nor faded.
    if (!(std::fabs(mTurn[0]) > kTiny && std::fabs(mTurn[1]) > kTiny)) return;
    const int side = w < 0.0f ? 0 : 1;
    KedoAnimation* anim = mAnims[WalkerClass::kTurnL + side];
    const float fr = anim ? anim->GetRate() : 0.0f;
    const bool beyond = side == 0 ? w < mTurn[0] : w >= mTurn[1];
    if (beyond)
        DriveChannel(*turn, walk, anim, 1.0f, mInvTurn[side] * w * fr, 0.0f, dt);
    else
        DriveChannel(*turn, walk, anim, w * mInvTurn[side], fr, 0.0f, dt);
}

// Same scheme as the turn, but driven by the commanded sideways speed and started from -3 * dt, so
// it comes in more softly on its first step.
void WalkerPhysics::UpdateSideChannel(float dt, KedoEffectorChannel* walk) {
    KedoEffectorChannel* sideChannel = mChannels[kSide];
    if (!sideChannel) return;
    const float x = mCommanded.x;
    if (std::fabs(x) <= kTiny) return FadeOut(*sideChannel, dt);
    if (!(std::fabs(mSide[0]) > kTiny && std::fabs(mSide[1]) > kTiny)) return;
    const int side = x < 0.0f ? 0 : 1;
    KedoAnimation* anim = mAnims[WalkerClass::kSideL + side];
    const float fr = anim ? anim->GetRate() : 0.0f;
    const bool beyond = side == 0 ? x < mSide[0] : x >= mSide[1];
    if (beyond)
        DriveChannel(*sideChannel, walk, anim, 1.0f, mInvSide[side] * x * fr, -3.0f * dt, dt);
    else
        DriveChannel(*sideChannel, walk, anim, x * mInvSide[side], fr, -3.0f * dt, dt);
}

// Picks the slowest forward gait whose stride speed exceeds the commanded speed, which needs the
// strides to rise from walk to run. With strides 1.5, 3 and 6, a speed of 2 picks the jog at
// weight sqrt(2 / 3), about 0.82.
void WalkerPhysics::UpdateWalkChannel(float dt, KedoEffectorChannel* walk) {
    KedoEffectorChannel* channel = mChannels[kWalk];
    if (!channel) return;
    const float z = mCommanded.z;
    if (std::fabs(z) <= kTiny) return FadeOut(*channel, dt);
    using A = WalkerClass;
    int gait;
    bool full = false;
    if (z < 0.0f) {
        gait = kGaitBack;
        // Backward strides are negative, so a more negative command is faster than the animation
        // and takes the sped-up branch.
        full = z < mStride[kGaitBack];
    } else if (z < mStride[kGaitWalk]) {
        gait = kGaitWalk;
    } else if (z < mStride[kGaitJog]) {
        gait = kGaitJog;
    } else if (z < mStride[kGaitRun]) {
        gait = kGaitRun;
    } else {
        gait = kGaitRun;
        full = true;
    }
    KedoAnimation* anim = mAnims[A::kWalk + gait];
    const float fr = anim ? anim->GetRate() : 0.0f;
    if (full) {
        // Past the gait's stride the animation speeds up to keep pace: a run made for 6 at 30
        // frames a second, commanded at 9, plays at 45.
        DriveChannel(*channel, walk, anim, 1.0f, mInvStride[gait] * z * fr, -3.0f * dt, dt);
    } else {
        // Slower than the gait's own stride: the gait fades in and slows down alike.
        const float weight = std::sqrt(std::max(z * mInvStride[gait], 0.0f));
        // Because weight and rate both carry the square root, their product is the wanted fraction
        // of the stride: at a quarter of the stride speed each is 0.5, and 0.5 * 0.5 = 0.25.
        DriveChannel(*channel, walk, anim, weight, weight * fr, -3.0f * dt, dt);
    }
}

void WalkerPhysics::UpdateUserChannel(float dt) {
    KedoEffectorChannel* user = mChannels[kUser];
    if (!user) return;
    // The user channel is stepped by the hover craft's routine, with this walker's own request,
    // its class's animations and its scale.
    HoverPhysics::StepUserChannel(*user, mUser, const_cast<GameObjectClass*>(GetClass())->GetAnimations(),
                                  geometryScale, dt);
}

// Two limits keep a foot near the ground from flickering between states. With a half height of 3 a
// planted foot lifts at 0.06 and a lifted one lands below 0.02; in between it keeps its state, so
// one step gives one footfall.
bool WalkerPhysics::FootPlanted(float h, bool wasPlanted, float halfHeight) {
    return wasPlanted ? h < 0.02f * halfHeight : h < 0.02f;
}

// On terrain the script's sound wins even when the walker has none of its own. Off terrain the
// walker's own is returned, which may be null, and Footfall then stays silent.
Sound* WalkerPhysics::StepSoundFor(Sound* own, Sound* script, bool onTerrain) {
    return script && script != own && onTerrain ? script : own;
}

void WalkerPhysics::ApplyKinematics(float dt) {
    // The base step comes first so that the matrix read below is the body's pose for this step.
    CraftPhysics::ApplyKinematics(dt);
    if (PhysicsManager::sCurrentPrio != 2 || !skeleton) return;
    KedoObject* owner = GetOwner();
    if (!owner) return;
    const KedoMatrix M = owner->GetObjectMatrix();
    const KedoVector3 dimensions = owner->GetDimensions();
    for (int i = 0; i < kMaxLegs; ++i)
        if (mLegPoses[i]) PlaceFoot(i, M, dimensions);
}

// Shifts the animated foot along the body's up axis by the gap between the real ground and the
// plane the feet rest on. The swing of the animation is kept: ground 0.2 above that plane raises a
// planted or lifted foot alike by 0.2.
void WalkerPhysics::PlaceFoot(int slot, const KedoMatrix& M, const KedoVector3& D) {
    KedoObject* owner = GetOwner();
    const auto* legs = KedoCast<KedoObject>(owner->GetChildNode());
    KedoEffectorPose* pose = mFootPoses[slot] ? mFootPoses[slot] : mLegPoses[slot];
    const KedoSkeletonEndEffectorNode* effector = pose->effector;
    if (!effector || !effector->object || !legs) return;
    const KedoVector3 tip = TipLocal(*effector);
    const KedoVector3 Fw = effector->object->GetWorldPosition(tip);
    // Measured on the animated pose, before the foot is moved, so uneven ground does not affect
    // whether the foot counts as planted.
    const float h = legs->GetLocalPosition(Fw).y - mRestFootHeights[slot];
    const bool was = mPlanted[slot] != 0;
    const bool now = FootPlanted(h, was, D.y);
    // Without drawing, the ray below serves a touchdown's sound alone: the foot's node it moves,
    // until the next pose is solved, and the terrain-shadow mark, until the next step, feed only the
    // picture.
    if (!(!was && now) && !KedoVideo::Drawing() && FootOnlyDrawn(slot, *effector)) {
        // The state is still stored when the ray is skipped, or the next touchdown would be missed
        // or sounded twice.
        mPlanted[slot] = now ? 1 : 0;
        return;
    }

    // Down from the body's height along its up axis, to half again the body's half height below.
    const KedoVector3 u = V3(M.up);
    const KedoVector3 P = V3(M.position);
    // Slides the tip along the up axis until it is level with the body's centre, so the ray starts
    // above the foot and not inside the ground it may have sunk into.
    const KedoVector3 S = Fw + u * DotProduct(P - Fw, u);
    const KedoVector3 E = S - u * (1.5f * D.y);
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    float t = PhysicsManager::Get()->RayHit(owner, &hit, S, E, normal);
    const bool onTerrain = hit && gameSimWorld && hit == gameSimWorld->terrain;
    // A result of 1 or more means nothing was hit within reach, and the foot keeps its animated
    // place.
    if (t < 1.0f) {
        // Limits how far a foot can be raised. With a half height of 2 the ray is 3 long, so a hit
        // at 0.2 is treated as ground 1.5 below the centre.
        t = std::max(t, 0.5f);
        const KedoVector3 H = S + (E - S) * t;
        // The fourth component of 1 makes the transform include the body's position. Only the
        // height along the up axis is used, so this point need not lie under the foot.
        const KedoVector3 R = V3(M.TransformVector(KedoVector4(mLegsRest, 1.0f)));
        const float k = DotProduct(H - R, u);
        if (KedoObject* root = ChainRoot(*effector)) {
            // The offset is a world direction and the pose is stored in the chain root's frame, so
            // it is rotated there first. The effector is solved again at once because the mix has
            // already run.
            pose->position = pose->position + root->GetLocalDirection(u * k);
            SolveEffector(*effector, *pose);
        }
        if (onTerrain)
            if (GameObject* object = OwnerObject())
                object->SetObjectFlags(object->GetObjectFlags() | OBJECT_FLAG_RCV_TERRAIN_SHADOW);
    }
    // Sounds at the tip's place before planting, and even when the ray hit nothing; the footfall
    // then counts as off terrain.
    if (!was && now) Footfall(Fw, onTerrain);
    mPlanted[slot] = now ? 1 : 0;
}

bool WalkerPhysics::FootOnlyDrawn(int slot, const KedoSkeletonEndEffectorNode& effector) {
    // A double link also turns the node's parent, which has at least this node below it.
    const KedoObject* node = effector.object;
    if (effector.kind == KedoSkeletonEndEffectorNode::kDoubleLink || !node) return false;
    // The node and the class stay; what hangs below the node may not, so that is asked each time.
    if (mFootNamed[slot] == kNotLooked) {
        const auto* cls = static_cast<const WalkerClass*>(GetClass());
        // A walker without a class counts as named, so the answer errs toward placing the foot.
        mFootNamed[slot] = !cls || NamedByClass(*cls, *node) ? kNamed : kUnnamed;
    }
    // For a leaf, the kept answer of its subtree is its own.
    return mFootNamed[slot] == kUnnamed && !node->GetChildNode() && node->SubtreeOnlyDraws();
}

// Keeps the skeleton's unread mask current: zero while drawing, else the candidates whose nodes
// still qualify. The candidates are worked out once, so the leg and foot poses must be found
// before the first call without drawing, or a placed foot could be listed for good.
void WalkerPhysics::MarkUnreadPoses() {
    if (!skeleton) return;
    uint32_t unread = 0;
    if (!KedoVideo::Drawing()) {
        if (!mLeafCandidatesKnown) {
            mLeafCandidatesKnown = true;
            const auto* cls = static_cast<const WalkerClass*>(GetClass());
            const KedoEffectorChannel& primary = skeleton->GetPrimaryChannel();
            // Each effector takes one bit of a 32-bit mask, so those from 32 up are left out and
            // keep being read.
            const int count = std::min(skeleton->GetEffectorCount(), 32);
            for (int i = 0; cls && i < count && i < primary.GetPoseCount(); ++i) {
                const KedoSkeletonEndEffectorNode& e = skeleton->GetEffector(i);
                const KedoEffectorPose* pose = &primary.GetPose(i);
                bool placed = false;
                for (int leg = 0; leg < kMaxLegs; ++leg)
                    placed = placed || mLegPoses[leg] == pose || mFootPoses[leg] == pose;
                // A free effector writes its own node alone.
                if (e.kind == KedoSkeletonEndEffectorNode::kFree && pose->effector == &e && e.object &&
                    !placed && !NamedByClass(*cls, *e.object))
                    mLeafCandidates |= 1u << i;
            }
        }
        // Asked again on each call without drawing, since what hangs below a node can change while
        // the candidates stay fixed.
        unread = PlainLeaves(mLeafCandidates);
    }
    if (unread != skeleton->GetUnread()) skeleton->SetUnread(unread);
}

void WalkerPhysics::Footfall(const KedoVector3& at, bool onTerrain) {
    // The slot is read at each touchdown, so a sound swapped by a script is heard from the next
    // step on.
    Sound* sound = StepSoundFor(mStepSound, sScriptStepSound ? *sScriptStepSound : nullptr, onTerrain);
    if (!sound) return;
    // Counted as soon as there is a sound, even if no sample is chosen below.
    ++mFootfalls;
    mLastFootfall = sound;
    sound->PlayInit();
    // Asked for after PlayInit, which prepares the sound for this play.
    Sample* sample = sound->GetChosenSample();
    if (!sample) return;
    const GameObject* object = OwnerObject();
    const bool overridden = object && (object->GetObjectFlags() & OBJECT_FLAG_SOUND_OVERRIDE) != 0;
    // The walker's own range and volume are passed only while the object carries the override
    // flag; otherwise fixed values go in.
    sample->Play3D(sound, at, overridden ? mStepRangeOverride : 0.0f,
                   overridden ? mStepVolumeOverride : -1.0f);
}
