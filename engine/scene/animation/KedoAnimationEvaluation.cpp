// Animation evaluation: the channels' kept root samples, event firing over an advance, the entry
// point into another animation and the flattening of root motion. The channels' sampling itself is
// in KedoAnimation.cpp, with the key search.
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/scene/animation/KedoAnimation.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"

namespace {

// floor(v) as an integer, saturating like the console's conversion.
int FloorToInt(float v) {
    const float f = std::floor(v);
    if (!(f == f)) return INT_MIN;
    if (f >= 2147483648.0f) return INT_MAX;
    if (f <= -2147483648.0f) return INT_MIN;
    return int(f);
}

} // namespace

void KedoEffectorChannel::SetRootFrame(float phase, KedoQuaternion& rotation, KedoVector3& position) const {
    RootFrame(mAnimation, mPositionScale, phase, rotation, position);
}

namespace {

uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

} // namespace

void KedoEffectorChannel::RootFrameFrom(const KedoAnimation* animation, float scale, float phase,
                                        KedoQuaternion& rotation, KedoVector3& position) const {
    const RootSample& kept = mLastRoot;
    if (kept.animation && kept.animation == animation && kept.keys == animation->GetKeysVersion() &&
        kept.phase == Bits(QuantisePhase(phase)) && kept.scale == Bits(scale)) {
        rotation = kept.rotation;
        position = kept.position;
        return;
    }
    RootFrame(animation, scale, phase, rotation, position);
}

void KedoEffectorChannel::KeepRootFrame(const KedoAnimation* animation, float scale, float phase,
                                        const KedoQuaternion& rotation, const KedoVector3& position) const {
    if (!animation) return;
    mLastRoot = {animation, animation->GetKeysVersion(), Bits(QuantisePhase(phase)), Bits(scale), rotation,
                 position};
}

// An advance covers the event ticks after a up to b; an event s..e covers the ticks after s up to
// e. The advance touches the event when b > s and a <= e: it enters it (only b inside), leaves it
// (only a inside), stays inside (both), or passes over it whole (enter, then leave; also how an
// event of no length fires, once, on the advance that crosses it). Taking both as open at the start
// and closed at the end keeps successive advances from splitting one crossing: an advance that
// ends exactly on an event's start or end hands that boundary to the next one, which then enters
// (rather than staying inside without having entered) or stays quiet (rather than entering and
// leaving a second time).
void KedoAnimation::TriggerEvent(const KedoObject* root, const KedoEffectorChannel& channel, float fromPhase,
                                 float toPhase) const {
    if (!mEvents.GetFirst()) return;
    if (toPhase < fromPhase) toPhase = toPhase + 1.0f;
    const float frames = float(mFrameCount);
    const int a = FloorToInt(16384.0f * fromPhase * frames);
    const int b = FloorToInt(16384.0f * toPhase * frames);
    for (auto* node = mEvents.GetFirst(); node; node = node->GetNext()) {
        const KedoAnimationEventEntry& event = node->GetValue();
        if (!event.callback || !(b > event.start && a <= event.end)) continue;
        const bool aInside = a > event.start && a <= event.end;
        const bool bInside = b > event.start && b <= event.end;
        if (aInside && bInside) {
            event.callback(kEventInside, root, channel);
        } else if (bInside) {
            event.callback(kEventEnter, root, channel);
        } else if (aInside) {
            event.callback(kEventLeave, root, channel);
        } else {
            event.callback(kEventEnter, root, channel);
            event.callback(kEventLeave, root, channel);
        }
    }
}

float KedoAnimation::CalculateSingleEntryPoint(float phase, const KedoAnimation* other) const {
    if (!other) return 0.0f;
    const int t = FloorToInt(phase * float(mFrameCount));
    // The root set is left out: where the body is matters, not where it stands. Only bones both
    // animations have are compared.
    const int sets = other->GetCount() < GetCount() ? other->GetCount() : GetCount();
    // This animation's side is the same for every frame of the other: taken once for the first
    // bones, as it comes for any beyond them.
    constexpr int kHeld = 64;
    KedoVector3 here[kHeld];
    for (int j = 1; j < sets && j < kHeld; ++j) here[j] = (*this)[j].CalcPosition(float(t));
    // The other's side, at whole frames only, is kept with it for every entry into it.
    const KedoVector3* there = other->GetFramePositions();
    const int otherSets = other->GetCount();
    float best = 1e10f;
    int bestFrame = -1;
    for (int f = 0; f < other->GetFrameCount(); ++f) {
        float cost = 0.0f;
        for (int j = 1; j < sets; ++j) {
            const KedoVector3 d = (there ? there[f * otherSets + j] : (*other)[j].CalcPosition(float(f))) -
                                  (j < kHeld ? here[j] : (*this)[j].CalcPosition(float(t)));
            cost = cost + (d.x * d.x + d.y * d.y + d.z * d.z);
        }
        if (cost < best) {
            best = cost;
            bestFrame = f;
        }
    }
    if (bestFrame < 0) return 0.0f;
    return float(bestFrame) / float(other->GetFrameCount());
}

KedoVector3 KedoAnimation::GetRootTranslation(float scale) const {
    if (GetCount() == 0) return {0.0f, 0.0f, 0.0f};
    const KedoKeyFrameSet& root = (*this)[0];
    const int count = root.positionKeys.GetCount();
    if (count < 2) return {0.0f, 0.0f, 0.0f};
    const KedoPositionKey& a = root.positionKeys[0];
    const KedoPositionKey& b = root.positionKeys[count - 2];
    // The offsets cancel: only the scaled difference of the quantised values remains.
    const float k = KedoKeyFrameSet::kInvKeyRange * scale;
    return KedoVector3(root.positionScale.x * float(b.x - a.x) * k,
                       root.positionScale.y * float(b.y - a.y) * k,
                       root.positionScale.z * float(b.z - a.z) * k);
}

void KedoAnimation::RemoveRootYawAndTrans(KedoObject*) {
    if (GetCount() == 0) return;
    KeysChanged();
    KedoKeyFrameSet& root = (*this)[0];
    for (int i = 0; i < root.rotationKeys.GetCount(); ++i) {
        KedoRotationKey& key = root.rotationKeys[i];
        key.w = 32767;
        key.x = key.y = key.z = 0;
    }
    root.positionOffset = {0.0f, 0.0f, 0.0f};
    root.positionScale = {0.0001f, 0.0001f, 0.0001f};
    // Every position re-quantised from the origin: 32767 * (0 - offset) / scale, that is 0.
    for (int i = 0; i < root.positionKeys.GetCount(); ++i) {
        KedoPositionKey& key = root.positionKeys[i];
        key.x = key.y = key.z = 0;
    }
}
