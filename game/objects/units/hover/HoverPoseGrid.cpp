/*
 * Blends a fin's pose from a nine-key grid and turns animations into offsets from a neutral pose.
 * Keys hold 16-bit components relative to a box stored per set, so reading goes through
 * DecodePosition and DecodeRotation, and rebased values go back through Store. RebaseMove and
 * RebaseFin check the grid first, then copy the source, then run Rebase on the sets of that copy,
 * which leaves the source as it was. Sample takes its keys and weights from GridKeys and blends
 * along steer before throttle.
 */
#include "game/objects/units/hover/HoverPoseGrid.h"

#include "engine/scene/animation/KedoAnimation.h"
#include "host/os/OS.h"

#include <cmath>
#include <cstdint>

namespace {

// The largest finite float: the box search starts inverted, so the first position replaces both
// bounds.
constexpr float kBig = 3.4028235e38f;

// A dequantised component stored again: truncated, kept inside the 16-bit range the keys hold.
int16_t Store(float v) {
    v *= 32767.0f;
    // A NaN differs from itself. It has to leave here, since it would fail both range tests below
    // and converting it to an integer is undefined.
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32767.0f) return -32767;
    return int16_t(v);
}

// This equals the inverse for unit quaternions, which is what Rebase relies on.
KedoQuaternion Conjugate(const KedoQuaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Exact at both ends, so that a full control shows its grid key as it is.
KedoVector3 Lerp(const KedoVector3& a, const KedoVector3& b, float t) {
    return a * (1.0f - t) + b * t;
}

void CopyKeys(KedoKeyFrameSet& to, const KedoKeyFrameSet& from) {
    to.rotationKeys.SetCount(from.rotationKeys.GetCount());
    for (int k = 0; k < to.rotationKeys.GetCount(); ++k) to.rotationKeys[k] = from.rotationKeys[k];
    to.positionKeys.SetCount(from.positionKeys.GetCount());
    for (int k = 0; k < to.positionKeys.GetCount(); ++k) to.positionKeys[k] = from.positionKeys[k];
    // The position keys mean nothing without their box, so offset and scale must travel with them.
    to.positionOffset = from.positionOffset;
    to.positionScale = from.positionScale;
    to.freeFlag = from.freeFlag;
    to.nameCRC = from.nameCRC;
    to.weight = from.weight;
}

} // namespace

// Further keys after the ninth are allowed; both lists must reach nine, because the grid is read
// from each at the same index.
bool HoverPoseGrid::HasGrid(const KedoKeyFrameSet& set) {
    return set.rotationKeys.GetCount() >= kGridKeys && set.positionKeys.GetCount() >= kGridKeys;
}

KedoVector3 HoverPoseGrid::DecodePosition(const KedoKeyFrameSet& set, int k) {
    const KedoPositionKey& key = set.positionKeys[k];
    const float u = KedoKeyFrameSet::kInvKeyRange;
    // The key gives a signed fraction per axis, which the scale stretches about the offset.
    // Nothing checks k here, so callers must keep it below the key count.
    return set.positionOffset + KedoVector3(float(key.x) * u, float(key.y) * u, float(key.z) * u)
                                    .ComponentsProduct(set.positionScale);
}

KedoQuaternion HoverPoseGrid::DecodeRotation(const KedoKeyFrameSet& set, int k) {
    const KedoRotationKey& key = set.rotationKeys[k];
    const float u = KedoKeyFrameSet::kInvKeyRange;
    return {float(key.x) * u, float(key.y) * u, float(key.z) * u, float(key.w) * u};
}

HoverPoseGrid::Keys HoverPoseGrid::GridKeys(float throttle, float steer) {
    Keys keys;
    keys.a = std::fabs(throttle);
    // A throttle of exactly 0 selects the forward row, which does no harm as its weight a is then
    // 0. Throttle -0.5 with steer 0.25 gives ia 1, ib 5, ic 2, a 0.5 and b 0.25.
    keys.ia = throttle < 0.0f ? 1 : 7;
    keys.b = std::fabs(steer);
    keys.ib = steer < 0.0f ? 3 : 5;
    // The corner sits in the same row as ia, one column to the left or right.
    keys.ic = steer < 0.0f ? keys.ia - 1 : keys.ia + 1;
    return keys;
}

void HoverPoseGrid::Sample(const KedoKeyFrameSet& set, float throttle, float steer, KedoVector3& position,
                           KedoQuaternion& rotation) {
    const Keys k = GridKeys(throttle, steer);
    const KedoVector3 p4 = DecodePosition(set, kNeutralKey);
    // Neutral row and throttle row are each blended by steer, then the two results by throttle. At
    // 0.5 and 0.5 the positions of keys 4, 5, 7 and 8 weigh a quarter each. The weights are not
    // clamped, so controls beyond -1 to 1 would extrapolate.
    position = Lerp(Lerp(p4, DecodePosition(set, k.ib), k.b),
                    Lerp(DecodePosition(set, k.ia), DecodePosition(set, k.ic), k.b), k.a);
    const KedoQuaternion q4 = DecodeRotation(set, kNeutralKey);
    rotation = Interpolate(Interpolate(q4, DecodeRotation(set, k.ib), k.b),
                           Interpolate(DecodeRotation(set, k.ia), DecodeRotation(set, k.ic), k.b), k.a);
}

KedoAnimation* HoverPoseGrid::Copy(const KedoAnimation& source) {
    auto* copy = new (false) KedoAnimation(source.GetName());
    copy->SetCount(source.GetCount());
    for (int i = 0; i < copy->GetCount(); ++i) CopyKeys((*copy)[i], source[i]);
    copy->SetModeFlag(source.GetModeFlag());
    copy->SetFrameCount(source.GetFrameCount());
    copy->SetRate(source.GetRate());
    copy->SetRootMotion(source.GetRootMotion());
    for (auto* n = source.GetEvents().GetFirst(); n; n = n->GetNext())
        copy->GetEvents().Append(n->GetValue());
    return copy;
}

void HoverPoseGrid::Rebase(KedoKeyFrameSet& set, const KedoVector3& p0, const KedoQuaternion& q0, int count) {
    // Count may exceed either list, so it is cut to the length of each one separately.
    const int positions = count < set.positionKeys.GetCount() ? count : set.positionKeys.GetCount();
    if (positions > 0) {
        // The box of the rebased positions, then each key decoded in the old box and stored in the
        // new one.
        KedoVector3 lo(kBig, kBig, kBig), hi(-kBig, -kBig, -kBig);
        for (int k = 0; k < positions; ++k) {
            const KedoVector3 p = DecodePosition(set, k) - p0;
            // fmin and fmax return the other operand when one is NaN, so a NaN component does not
            // spoil the box.
            lo = KedoVector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi = KedoVector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        const KedoVector3 centre = (lo + hi) * 0.5f;
        // The small addition keeps the divisor above zero when all positions share a coordinate.
        // For x from -0.1 to 0.1 the extent is 0.1001, so the end key stores about 0.999 of the
        // range instead of touching the limit.
        const KedoVector3 extent = (hi - lo) * 0.5f + KedoVector3(0.0001f, 0.0001f, 0.0001f);
        KedoKeyFrameSet old;
        old.positionOffset = set.positionOffset;
        old.positionScale = set.positionScale;
        for (int k = 0; k < positions; ++k) {
            old.positionKeys[0] = set.positionKeys[k];
            const KedoVector3 n = DecodePosition(old, 0) - p0 - centre;
            KedoPositionKey& key = set.positionKeys[k];
            key.x = Store(n.x / extent.x);
            key.y = Store(n.y / extent.y);
            key.z = Store(n.z / extent.z);
        }
        set.positionOffset = centre;
        set.positionScale = extent;
    }

    const KedoQuaternion inverse = Conjugate(q0);
    const int rotations = count < set.rotationKeys.GetCount() ? count : set.rotationKeys.GetCount();
    for (int k = 0; k < rotations; ++k) {
        // The inverse stands on the left, so q0 times the stored offset gives the old rotation
        // back. A key equal to q0 becomes the identity.
        const KedoQuaternion q = inverse * DecodeRotation(set, k);
        KedoRotationKey& key = set.rotationKeys[k];
        key.w = Store(q.w);
        key.x = Store(q.x);
        key.y = Store(q.y);
        key.z = Store(q.z);
    }
}

namespace {

// Whether the first `sets` sets of fin carry the grid; the first that does not is reported, with
// the animation that is then left as it is.
bool GridInSets(const KedoAnimation& fin, int sets, const char* className, const char* rebased) {
    // Callers must pass no more sets than fin has, as fin is indexed without a check.
    for (int i = 0; i < sets; ++i) {
        if (HoverPoseGrid::HasGrid(fin[i])) continue;
        host::os::Report("Class %s: key-frame set %d of animFin has fewer than %d keys; %s is not rebased\n",
                         className, i, HoverPoseGrid::kGridKeys, rebased);
        return false;
    }
    return true;
}

} // namespace

KedoAnimation* HoverPoseGrid::RebaseMove(const KedoAnimation& move, const KedoAnimation& fin,
                                         const char* className) {
    // Sets are paired by index, not by name. This test must precede GridInSets, which would
    // otherwise index past the end of fin; surplus sets in fin are ignored.
    if (fin.GetCount() < move.GetCount()) {
        host::os::Report("Class %s: animFin has %d key-frame sets for the %d of animMove; animMove is not "
                         "rebased\n",
                         className, fin.GetCount(), move.GetCount());
        return nullptr;
    }
    if (!GridInSets(fin, move.GetCount(), className, "animMove")) return nullptr;
    KedoAnimation* copy = Copy(move);
    for (int i = 0; i < copy->GetCount(); ++i) {
        KedoKeyFrameSet& set = (*copy)[i];
        // The longer list sets the count, so that every position and rotation key of the set is
        // rebased.
        Rebase(set, DecodePosition(fin[i], kNeutralKey), DecodeRotation(fin[i], kNeutralKey),
               set.positionKeys.GetCount() > set.rotationKeys.GetCount() ? set.positionKeys.GetCount()
                                                                         : set.rotationKeys.GetCount());
    }
    return copy;
}

KedoAnimation* HoverPoseGrid::RebaseFin(const KedoAnimation& fin, const char* className) {
    if (!GridInSets(fin, fin.GetCount(), className, "animFin")) return nullptr;
    KedoAnimation* copy = Copy(fin);
    for (int i = 0; i < copy->GetCount(); ++i) {
        KedoKeyFrameSet& set = (*copy)[i];
        // The neutral pose is decoded into temporaries before the call. Rebase rewrites key 4
        // halfway through its loops, so reading the pose from the set in there would shift the
        // keys that follow.
        Rebase(set, DecodePosition(set, kNeutralKey), DecodeRotation(set, kNeutralKey), kGridKeys);
    }
    return copy;
}
