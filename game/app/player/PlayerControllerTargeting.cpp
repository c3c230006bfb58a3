// Player targeting: the list of enemies that could be targeted, the locked target and the interest.
// Every test works in the frame of the aim matrix M: rows 0, 1, 2 are its right, up and forward
// axes, row 3 its position.
#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "game/ai/AiData.h"
#include "game/app/GameWorlds.h"
#include "game/app/SimControls.h"
#include "game/app/player/PlayerController.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/ObjectAffiliation.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/views/ViewManager.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr float kHalfPi = 1.57079633f;

KedoVector3 Pos(const KedoMatrix& m) {
    return {m.position.x, m.position.y, m.position.z};
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// An object without status data counts as not destroyed, so it can still be listed as a candidate;
// UpdateTargeting is stricter about the held target.
bool Destroyed(const KedoObject* object) {
    const StatusData* status = StatusData::Get(object);
    return status && status->IsExploded();
}

} // namespace

GameObject* PlayerController::RootOf(KedoObject* object) {
    for (KedoObject* o = object; o; o = o->GetParent())
        if (GameObject* g = KedoCast<GameObject>(o)) return g;
    return nullptr;
}

// The class hands out an untyped pointer, and the code that uses the planes reads four of them
// without a count, so a shorter array would be read past its end.
const KedoPlane* PlayerController::LockVolumeOf(const GameObjectClass* cls, bool zoomed) {
    return cls ? static_cast<const KedoPlane*>(cls->GetLockVolume(zoomed)) : nullptr;
}

void PlayerController::PlanesToWorld(const KedoPlane* local, const KedoMatrix& M, KedoPlane* world) {
    const KedoVector3 position = Pos(M);
    for (int i = 0; i < 4; ++i) {
        // With w at 0 only the rotation acts on the normal; the translation goes into d below.
        const KedoVector4 n = M.RotateVector(KedoVector4(local[i].x, local[i].y, local[i].z, 0.0f));
        world[i].x = n.x;
        world[i].y = n.y;
        world[i].z = n.z;
        // A plane holds the points where n·x + d = 0, so moving it by the position subtracts
        // n·position. With normal (0, 0, 1), d = -10 and an unrotated M at z = 50, the world d is
        // -60, which is zero at z = 60, still 10 ahead of M. An all-zero plane stays all zero.
        world[i].d = local[i].d - DotProduct(n, position);
    }
}

bool PlayerController::InsideVolume(const KedoObject* obj, const KedoMatrix& M, float range,
                                    const KedoPlane* planes) {
    const KedoVector4& dims = obj->GetDimensions();
    const KedoVector3 e(dims.x, dims.y, dims.z);
    const float radius = Length(e);
    const KedoMatrix W = obj->GetWorldMatrix();
    const KedoVector3 d = Pos(W) - Pos(M);
    // The test takes the box's centre, so a large object whose centre is behind M is out even if
    // part of it reaches forward.
    if (DotProduct(d, M.front) < 0.0f) return false;
    // The range grows by the box's bounding radius: with range 100 and radius 5 a centre passes up
    // to 105. Squares are compared to avoid the root.
    if (DotProduct(d, d) > (range + radius) * (range + radius)) return false;
    for (int i = 0; i < 4; ++i) {
        const KedoVector3 n(planes[i].x, planes[i].y, planes[i].z);
        // s is the signed distance of the box's centre from the plane, for a unit normal, and t is
        // how far the box reaches along that normal. With s = -3 and t = 4 the box still crosses
        // the plane and stays in. An all-zero plane gives s = t = 0 and rejects nothing.
        const float s = DotProduct(n, Pos(W)) + planes[i].d;
        const float t = e.x * std::fabs(DotProduct(n, W.right)) + e.y * std::fabs(DotProduct(n, W.up)) +
                        e.z * std::fabs(DotProduct(n, W.front));
        // The box lies wholly outside this plane.
        if (s - t < 0.0f && s + t < 0.0f) return false;
    }
    return true;
}

bool PlayerController::ValidTarget(GameObject* root, const KedoObject* sub, const KedoMatrix& M, float range,
                                   const KedoPlane* planes) const {
    // The null checks must come first, as the later tests dereference both. Flags, team and
    // destruction are judged on the unit, but the position on the sub-object, so a unit can
    // qualify by a target point while its own box is outside.
    return root && sub && root->IsLive() && !(root->GetObjectFlags() & OBJECT_FLAG_INVISIBLE) &&
           IsMyEnemy(Unit(), root) && !Destroyed(root) && InsideVolume(sub, M, range, planes);
}

bool PlayerController::ClearLine(const KedoMatrix& M, const KedoVector3& point,
                                 const GameObject* root) const {
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 0.0f, 0.0f);
    const float t = PhysicsManager::Get()->RayHit(GetObject(), &hit, Pos(M), point, normal);
    // A hit on a part of the unit resolves to the unit through RootOf and counts as clear.
    return t >= 1.0f || !hit || hit == root || RootOf(hit) == root;
}

KedoObject* PlayerController::FindSubObject(GameObject* obj, const KedoMatrix& M, float range,
                                            const KedoPlane* planes) const {
    const Rv_AiData* ai = gGetAiData(obj);
    if (!ai || ai->targetCount <= 0) return obj;
    KedoObject* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < ai->targetCount; ++i) {
        KedoObject* point = ai->targets[i];
        const KedoVector3 d = point->GetWorldPosition() - Pos(M);
        const float distance = DotProduct(d, d);
        // Ties keep the earlier point.
        if (best && distance >= bestDistance) continue;
        if (!InsideVolume(point, M, range, planes)) continue;
        KedoObject* hit = nullptr;
        KedoVector3 normal(0.0f, 0.0f, 0.0f);
        const float t =
            PhysicsManager::Get()->RayHit(GetObject(), &hit, Pos(M), point->GetWorldPosition(), normal);
        // Unlike in ClearLine, another part of the same unit blocks the point: only a hit on the
        // point itself or on the unit passes.
        if (t < 1.0f && hit && hit != point && hit != obj) continue;
        best = point;
        bestDistance = distance;
    }
    return best;
}

void PlayerController::UpdateTargetList(const KedoMatrix& M, float range) {
    // The sides of the view, and the top and bottom of the class's unzoomed lock volume.
    KedoPlane local[4];
    // Planes that no camera or class fills in stay zero, and InsideVolume lets everything through
    // them.
    for (KedoPlane& p : local) p.x = p.y = p.z = p.d = 0.0f;
    const GameObject* unit = Unit();
    const GameObjectClass* cls = unit ? unit->GetClass() : nullptr;
    KedoCamera* camera = ViewManager::GetActiveCamera();
    if (!camera && gameVisWorld) camera = gameVisWorld->GetCurrentCamera();
    if (camera) {
        local[0] = camera->GetPlanes()[0];
        local[1] = camera->GetPlanes()[1];
    }
    if (const KedoPlane* lock = LockVolumeOf(cls, false)) {
        local[2] = lock[2];
        local[3] = lock[3];
    }
    KedoPlane listVolume[4];
    PlanesToWorld(local, M, listVolume);

    for (auto* node = mTargets.GetFirst(); node;) {
        // The successor is read first because the node may be removed below.
        auto* next = node->GetNext();
        TargetEntry& entry = node->GetValue();
        if (!ValidTarget(entry.root, entry.subObject, M, range, listVolume)) {
            // The list's reference may have been the last one on the unit.
            if (mInterest == entry.subObject || mInterest == entry.root) mInterest = nullptr;
            entry.root->Release();
            mTargets.Remove(node);
        }
        node = next;
    }

    KedoObject* found[kMaxCandidates];
    // The search sphere sits half the range ahead with half the range as radius. For range 100 it
    // spans 0 to 100 along the forward axis, but at 45 degrees off it reaches only about 71.
    const KedoVector3 centre = Pos(M) + KedoVector3(M.front.x, M.front.y, M.front.z) * (0.5f * range);
    const int count =
        PhysicsManager::Get()->GetObjectsInRange(GetObject(), centre, 0.5f * range, found, kMaxCandidates);
    for (int i = 0; i < count; ++i) {
        GameObject* o = KedoCast<GameObject>(found[i]);
        if (!o || !ValidTarget(o, o, M, range, listVolume)) continue;
        KedoObject* sub = FindSubObject(o, M, range, listVolume);
        // A listed unit with no point in sight keeps its entry and its earlier sub-object; only
        // the validity pass above removes entries.
        if (!sub) continue;
        bool listed = false;
        for (auto* node = mTargets.GetFirst(); node && !listed; node = node->GetNext()) {
            if (node->GetValue().root != o) continue;
            node->GetValue().subObject = sub;
            listed = true;
        }
        // The reference is taken only when the append succeeded, which keeps one reference per
        // entry.
        if (!listed && mTargets.Append(TargetEntry{o, sub})) o->AddRef();
    }
}

float PlayerController::Score(const TargetEntry& entry, const KedoMatrix& M) {
    const KedoVector3 q = entry.subObject->GetCollisionWorldPosition() - Pos(M);
    // The angle is measured in the right-forward plane, so height is ignored. Priority 2 at 45
    // degrees scores 2 × 0.785 = 1.57, the same as priority 1 straight ahead; beyond 90 degrees
    // the score turns negative.
    const float a = std::atan2(DotProduct(q, M.right), DotProduct(q, M.front));
    const GameObjectClass* cls = entry.root->GetClass();
    return (cls ? cls->GetTargetPriority() : 1.0f) * (kHalfPi - std::fabs(a));
}

KedoObject* PlayerController::FindTarget(const KedoMatrix& M) {
    if (mTarget) {
        auto* first = mTargets.GetFirst();
        for (auto* node = first; node; node = node->GetNext()) {
            // Units are compared rather than sub-objects, as the entry's aim point may have
            // changed since the lock. With entries A, B, C a lock on B moves to C and one on C
            // wraps to A; a target no longer listed starts again at the first.
            if (node->GetValue().root != mTargetRoot) continue;
            auto* next = node->GetNext() ? node->GetNext() : first;
            return next->GetValue().subObject;
        }
        return first ? first->GetValue().subObject : nullptr;
    }
    if (mInterest) return mInterest;
    KedoObject* best = nullptr;
    // Starting this low lets a zero or negative score win when nothing better is in sight;
    // FindInterest starts at 0 and refuses those.
    float bestScore = -FLT_MAX;
    for (auto* node = mTargets.GetFirst(); node; node = node->GetNext()) {
        const TargetEntry& entry = node->GetValue();
        const float score = Score(entry, M);
        if ((best && score <= bestScore) ||
            !ClearLine(M, entry.subObject->GetCollisionWorldPosition(), entry.root))
            continue;
        best = entry.subObject;
        bestScore = score;
    }
    return best;
}

KedoObject* PlayerController::FindInterest(const KedoMatrix& M, float range,
                                           const KedoPlane* lockVolume) const {
    // A held target that is valid and in sight beats any score. The planes must be in world space
    // and not null, since InsideVolume reads them directly.
    if (mTarget && ValidTarget(mTargetRoot, mTarget, M, range, lockVolume) &&
        ClearLine(M, mTarget->GetCollisionWorldPosition(), mTargetRoot))
        return mTarget;
    KedoObject* best = nullptr;
    float bestScore = 0.0f;
    for (auto* node = mTargets.GetFirst(); node; node = node->GetNext()) {
        const TargetEntry& entry = node->GetValue();
        const float score = Score(entry, M);
        // The lock volume is tested with the whole unit's box, while the line of sight goes to the
        // sub-object.
        if (score <= bestScore || !InsideVolume(entry.root, M, range, lockVolume) ||
            !ClearLine(M, entry.subObject->GetCollisionWorldPosition(), entry.root))
            continue;
        best = entry.subObject;
        bestScore = score;
    }
    return best;
}

void PlayerController::SetTarget(KedoObject* target) {
    GameObject* root = target ? RootOf(target) : nullptr;
    // The new references are taken before the old ones are released, so setting the same target
    // again cannot destroy it in between.
    if (target) target->AddRef();
    if (root) root->AddRef();
    if (mTarget) mTarget->Release();
    if (mTargetRoot) mTargetRoot->Release();
    mTarget = target;
    mTargetRoot = root;
}

void PlayerController::ClearTargetList() {
    for (auto* node = mTargets.GetFirst(); node; node = node->GetNext()) node->GetValue().root->Release();
    mTargets.RemoveAll();
}

void PlayerController::UpdateTargeting(const SIM_CONTROLS& controls, const KedoMatrix& M, float range,
                                       const KedoPlane* lockVolume) {
    // The list is refreshed first, so that the lock button and the interest choose from current
    // entries.
    UpdateTargetList(M, range);

    if (mTarget) {
        const GameObject* root = mTargetRoot;
        bool keep = root && root->IsLive() && !(root->GetObjectFlags() & OBJECT_FLAG_INVISIBLE);
        const StatusData* status = root ? StatusData::Get(root) : nullptr;
        // The held target is kept without regard to planes or sight, so turning away does not lose
        // it. It does need status data, and it is dropped beyond the range plus its unit's radius.
        keep = keep && status && !status->IsExploded();
        if (keep) {
            const KedoVector4& dims = root->GetDimensions();
            const KedoVector3 d = root->GetWorldPosition() - Pos(M);
            keep = Length(d) <= range + Length(KedoVector3(dims.x, dims.y, dims.z));
        }
        if (!keep) {
            // The interest holds no reference of its own, so it is cleared before the release;
            // FindTarget may also read it below.
            if (mInterest == mTarget) mInterest = nullptr;
            SetTarget(nullptr);
        }
    }

    if (controls.target_lock) {
        // The latch makes one press switch once, however long the button is held.
        if (!mLockLatch) {
            mLockLatch = true;
            KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
            SetTarget(FindTarget(M));
        }
    } else {
        mLockLatch = false;
    }

    // This runs last, so a target locked in this update can become the interest at once.
    // FindTarget above still saw the interest of the previous update.
    mInterest = FindInterest(M, range, lockVolume);
}
