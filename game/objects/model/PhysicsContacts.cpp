#include "game/objects/model/PhysicsContacts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoIntersect.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/objects/model/PhysicsQueries.h"
#include "game/objects/model/StatusData.h"
#include "game/views/ViewManager.h"

KedoVector3 PhysicsContacts::mCollisionPoint{0.0f, 0.0f, 0.0f};
KedoVector3 PhysicsContacts::mCollisionNormal{0.0f, 1.0f, 0.0f};
KedoVector3 PhysicsContacts::mSafePoint{0.0f, 0.0f, 0.0f};
int PhysicsContacts::mImpulseType = PhysicsContacts::kPointContact;
bool PhysicsContacts::gCheckSphereCollisionFlag = false;
float PhysicsContacts::gCheckSphereRadius = 0.0f;
KedoVector3 PhysicsContacts::gCheckSphereCollisionPoint{0.0f, 0.0f, 0.0f};
KedoVector3 PhysicsContacts::gCheckSphereCollisionNormal{0.0f, 1.0f, 0.0f};
KedoVector3 PhysicsContacts::gCheckSphereCollisionMoveDir{0.0f, 0.0f, 0.0f};
float PhysicsContacts::sShortestDist = 0.0f;
PhysicsContacts::GroundFunction PhysicsContacts::sGround = nullptr;

namespace {

// The longest step that is split into short pieces: the width of the physics world. A longer one
// is taken whole, so the pieces of one step number at most about twice this over a piece's length.
constexpr float kLongestSplitStep = 2.0f * PhysicsManager::kWorldHalfSize;

bool IsOrdnance(const KedoTransform* body) {
    static const unsigned int id = CalcLowerCRC("OrdnancePhysics", 0);
    return body && body->IsTypeID(id);
}

bool IsFlyer(const KedoTransform* body) {
    static const unsigned int id = CalcLowerCRC("FlyerPhysics", 0);
    return body && body->IsTypeID(id);
}

// The local player driving the object, or -1.
int LocalPlayer(const KedoObject* o) {
    return o && o->IsTypeID(GameObject::rtti) ? static_cast<const GameObject*>(o)->GetPlayerIndex() : -1;
}

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// A hard knock shakes the local player's camera.
void ShakeFor(int player, float speedChange) {
    if (speedChange - 10.0f > 0.0f)
        if (GameCamera* camera = GameCamera::Instance(player))
            camera->ApplyShake(0.0f, 0.5f, std::min(0.02f * (speedChange - 10.0f), 0.7f));
}

// A flier that hits something turns away from it rather than scraping along.
void TurnAway(KedoObject* o, const KedoVector3& velocity) {
    const KedoVector3 dir = Normalize(PhysicsContacts::mCollisionNormal * 100.0f + velocity);
    const KedoMatrix current = o->GetObjectMatrix();
    o->SetRotation(KedoQuaternion(DirectionMatrix(dir, current.up, o->GetPosition())));
}

float CollisionMultiplier(const KedoObject* o) {
    if (!o->IsTypeID(GameObject::rtti)) return 0.0f;
    GameObjectClass* cls = static_cast<const GameObject*>(o)->GetClass();
    return cls ? cls->GetCollisionDamageMultiplier() : 0.0f;
}

// A body in its contact test: its shape and where its step began.
struct Mover {
    KedoObject* object;
    const KedoCollision* shape;
    const KedoVector3* from;
};

// Damage of a body hitting another faster than 50; true when it killed the other.
bool CollisionDamage(KedoObject* from, float speed, KedoObject* to) {
    const float multiplier = CollisionMultiplier(from);
    StatusData* status = StatusData::Get(to);
    if (!(multiplier > 0.0f) || !(speed - 50.0f > 0.0f) || !status || status->IsExploded()) return false;
    status->ApplyDamage((speed - 50.0f) * multiplier);
    if (!status->IsExploded()) return false;
    StatusData::RegisterKill(from, to);
    return true;
}

} // namespace

float PhysicsContacts::UpdateObject(KedoObject* object, KedoObject* ignore, float dt,
                                    PhysicsManagerObject* record) {
    if (!object || !object->IsLive()) return 0.0f;
    KedoTransform* body = object->GetTransform();
    if (!body) return 0.0f;
    // An object without a shape has nothing to test with: it only moves.
    const KedoCollision* shape = object->GetCollision();
    if (!body->IsDynamic() || !shape) {
        body->ApplyKinematics(dt);
        return 0.0f;
    }
    if (shape->GetNameCRC() == PhysicsManager::kShapePoint)
        ShotPath(object, ignore, dt);
    else
        BodyPath(object, *shape, dt, record);
    return 0.0f;
}

inline void PhysicsContacts::ShotPath(KedoObject* shot, KedoObject* ignore, float dt) {
    KedoTransform* body = shot->GetTransform();
    const KedoVector3 v = body->GetVelocity();
    const KedoVector3 p0 = shot->GetPosition();
    const KedoVector3 p1 = p0 + v * dt;
    KedoObject* hit = nullptr;
    // Asked of the index straight, as the manager's RayHit would: every shot casts every step.
    const PhysicsManager* manager = PhysicsManager::Get();
    const float f = PhysicsQueries::RayHit(manager->GetIndex(), manager->GetTreeGrid(), ignore, &hit, p0, p1,
                                           mCollisionNormal);
    if (f >= 1.0f || !hit) {
        body->ApplyKinematics(dt);
        return;
    }
    ShotHit(shot, hit, f, v, p0, dt);
}

void PhysicsContacts::ShotHit(KedoObject* shot, KedoObject* hit, float f, const KedoVector3& v,
                              const KedoVector3& p0, float dt) {
    KedoTransform* body = shot->GetTransform();
    if (f > 0.0f) body->ApplyKinematics(dt * f);
    mCollisionPoint = p0 + v * (dt * f);
    const float vn = DotProduct(mCollisionNormal, v);

    StatusData* status = StatusData::Get(hit);
    const bool aliveBefore = status && !status->IsExploded();
    shot->AddRef();
    hit->AddRef();
    body->CollisionCallBack(hit->GetTransform(), -2.0f * vn, mCollisionPoint, mCollisionNormal);
    if (hit->IsLive()) {
        const KedoVector3 bounced = vn < 0.0f ? v - mCollisionNormal * (2.0f * vn) : -v;
        body->SetVelocity(bounced);
        if (DotProduct(bounced, bounced) > 0.0f) {
            const KedoMatrix current = shot->GetObjectMatrix();
            shot->SetRotation(KedoQuaternion(DirectionMatrix(bounced, current.up, shot->GetPosition())));
        }
    }
    if (aliveBefore && StatusData::Get(hit) == status && status->IsExploded()) {
        // A shot's kill is its shooter's while the shooter is still in the world.
        const auto* physics = KedoCast<Physics>(body);
        KedoObject* shooter = physics && physics->GetOwnerSeq() != 0 && gameSimWorld
                                  ? gameSimWorld->GetObjectList().FindSequence(physics->GetOwnerSeq())
                                  : nullptr;
        StatusData::RegisterKill(shooter ? shooter : shot, hit);
    }
    hit->Release();
    shot->Release();
}

// Most tests are of the ground, and nearly all of those find the sphere clear of it: that test is
// made in line, every other shape's and every contact's work out of it.
[[gnu::always_inline]] inline bool PhysicsContacts::SphereTouches(KedoObject* a, const KedoCollision& shapeA,
                                                                  KedoObject* b, const KedoVector3& from) {
    const KedoCollision* shapeB = b->GetCollision();
    if (!shapeB) return false;
    const unsigned int kind = shapeB->GetNameCRC();
    if (kind != PhysicsManager::kShapeTerrain) return OtherTouches(a, shapeA, b, *shapeB, kind, from);
    float pen = 0.0f;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    if (!Sunk(a, shapeA.GetSphere(), b, pen, n)) return false;
    GroundContact(a, shapeA.GetSphere(), pen, n);
    return true;
}

[[gnu::always_inline]] inline bool PhysicsContacts::Sunk(const KedoObject* a, const KedoSphere& sphereA,
                                                         const KedoObject* ground, float& pen,
                                                         KedoVector3& n) {
    float h = 0.0f;
    const KedoVector3 pos = a->GetPosition();
    if (!sGround || !sGround(ground, pos.x, pos.z, h, n)) return false;
    pen = pos.y + sphereA.position.y - 0.5f * sphereA.radius - h;
    return pen < 0.0f;
}

void PhysicsContacts::BodyPath(KedoObject* object, const KedoCollision& shape, float dt,
                               PhysicsManagerObject* record) {
    KedoTransform* body = object->GetTransform();
    const KedoVector3 v = body->GetVelocity();
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
        body->ApplyKinematics(dt);
        return;
    }
    // Each sub-step's travel stays within 0.75 of half the shape's radius (at least 1), so that a
    // body cannot skip over a thin obstacle or a small body. A step longer than the world is wide
    // (a runaway body, driven by a class file's wild number) is not split: the pieces would grow
    // with its speed without end, and it crosses the whole world in any case.
    const float s = std::max(0.5f * shape.GetSphere().radius, 1.0f);
    const float travel = Length(v * dt);
    if (std::isfinite(travel) && travel > 0.75f * s) {
        if (travel <= kLongestSplitStep) {
            SplitStep(object, dt, record);
            return;
        }
        PhysicsManager::Get()->ReportRunaway(object, travel);
    }
    const float r = record ? record->gridRadius : s;
    const KedoVector3 old = object->GetPosition();
    body->ApplyKinematics(dt);

    constexpr int kPasses = 5;
    constexpr int kCandidates = 50;
    KedoObject* found[kCandidates];
    int contacts = 0;
    bool died = false;
    const PhysicsManager* manager = PhysicsManager::Get();
    for (int pass = 0; pass < kPasses && !died; ++pass) {
        // Asked again each pass: the impulse of the last one ran the game's collision code. Only a
        // sphere meets anything, and the query changes nothing: without one there is none to make.
        const KedoCollision* own = object->GetCollision();
        if (!own || own->GetNameCRC() != PhysicsManager::kShapeSphere) break;
        // Nearly every step meets nothing: the first pass asks whether anything the query would list
        // touches at all, which needs no list and no order; only then is the list made, in the
        // grid's order, which decides the contact.
        if (pass == 0 && !MayMeet(object, *own, r, old)) break;
        const int n = manager->GetObjectsInRange(object, object->GetPosition(), r, found, kCandidates);
        // The query hands over collision recipients only, and nothing between it and the first
        // contact changes that.
        KedoObject* c = nullptr;
        for (int i = n - 1; i >= 0; --i) {
            if (SphereTouches(object, *own, found[i], old)) {
                c = found[i];
                break;
            }
        }
        if (!c) break;
        // The response runs the game's collision code, which may kill the object: it is held from
        // the first contact to the end of the step. The tests before it change nothing.
        if (contacts == 0) object->AddRef();
        died = Respond(object, c);
        ++contacts;
    }
    if (contacts == 0) return;
    // Still touching after every pass, or dead: back to where the step began.
    if (contacts == kPasses || died) object->SetPosition(old);
    object->Release();
}

bool PhysicsContacts::MayMeet(KedoObject* object, const KedoCollision& shape, float radius,
                              const KedoVector3& from) {
    Mover mover{object, &shape, &from};
    return PhysicsQueries::AnyInRange(PhysicsManager::Get()->GetIndex(), object, object->GetPosition(),
                                      radius, Meets, &mover);
}

bool PhysicsContacts::Meets(KedoObject* other, void* mover) {
    const Mover& m = *static_cast<const Mover*>(mover);
    const KedoCollision* shapeB = other->GetCollision();
    if (!shapeB) return false;
    const unsigned int kind = shapeB->GetNameCRC();
    if (kind != PhysicsManager::kShapeTerrain)
        return OtherMeets(m.object, *m.shape, other, *shapeB, kind, *m.from);
    // The ground, met by every body every step, is asked without setting the contact values.
    float pen = 0.0f;
    KedoVector3 n(0.0f, 1.0f, 0.0f);
    return Sunk(m.object, m.shape->GetSphere(), other, pen, n);
}

bool PhysicsContacts::OtherMeets(KedoObject* a, const KedoCollision& shapeA, KedoObject* b,
                                 const KedoCollision& shapeB, unsigned int kind, const KedoVector3& from) {
    // The other shapes' tests set the contact values on a contact: they are put back.
    const KedoVector3 point = mCollisionPoint, normal = mCollisionNormal, safe = mSafePoint;
    const int type = mImpulseType;
    if (!OtherTouches(a, shapeA, b, shapeB, kind, from)) return false;
    mCollisionPoint = point;
    mCollisionNormal = normal;
    mSafePoint = safe;
    mImpulseType = type;
    return true;
}

void PhysicsContacts::SplitStep(KedoObject* object, float dt, PhysicsManagerObject* record) {
    UpdateObject(object, nullptr, dt * 0.5f, record);
    if (object->IsLive()) UpdateObject(object, nullptr, dt * 0.5f, record);
}

bool PhysicsContacts::Respond(KedoObject* object, KedoObject* other) {
    other->AddRef();
    object->SetPosition(mSafePoint);
    ApplyImpulse(object, other);
    const bool died = !object->IsLive();
    other->Release();
    return died;
}

bool PhysicsContacts::CheckCollision(KedoObject* a, KedoObject* b, const KedoVector3& from) {
    const KedoCollision* shapeA = a->GetCollision();
    if (!shapeA || shapeA->GetNameCRC() != PhysicsManager::kShapeSphere) return false;
    return SphereTouches(a, *shapeA, b, from);
}

void PhysicsContacts::GroundContact(const KedoObject* a, const KedoSphere& sphereA, float pen,
                                    const KedoVector3& n) {
    const KedoVector3 pos = a->GetPosition();
    // The sphere's lowest point comes to rest 0.01 above the ground.
    mSafePoint = KedoVector3(pos.x, pos.y - (pen - 0.01f), pos.z);
    mCollisionPoint = KedoVector3(pos.x, pos.y - 0.5f * sphereA.radius - sphereA.position.y, pos.z);
    mCollisionNormal = n;
    mImpulseType = kFixedSurface;
}

bool PhysicsContacts::OtherTouches(KedoObject* a, const KedoCollision& shapeA, KedoObject* b,
                                   const KedoCollision& shapeB, unsigned int kind, const KedoVector3& from) {
    const KedoSphere& sphereA = shapeA.GetSphere();
    const KedoVector3 cA = sphereA.position;
    const KedoVector3& eA = sphereA.size;
    const float radiusA = sphereA.radius;
    const KedoVector3 pos = a->GetPosition();

    switch (kind) {
    case PhysicsManager::kShapeSphere: {
        // Upright cylinders: slabs of 1.3 × the half heights, radii of the larger horizontal extent.
        const KedoSphere& sphereB = shapeB.GetSphere();
        const KedoVector3& eB = sphereB.size;
        const KedoVector3 posB = b->GetPosition();
        const float ay = pos.y + cA.y, by = posB.y + sphereB.position.y;
        const float hA = 1.3f * eA.y, hB = 1.3f * eB.y;
        const float rA = std::max(eA.x, eA.z), rB = std::max(eB.x, eB.z);
        const float reach = (rA + rB) * (rA + rB);
        auto slabsMeet = [&](float y) { return !(by - hB > y + hA || by + hB < y - hA); };
        const float dx = pos.x - posB.x, dz = pos.z - posB.z;
        const float d2 = dx * dx + dz * dz;
        if (!slabsMeet(ay) || !(d2 < reach)) return false;
        // Already overlapping where the step began: not a new contact.
        const float fx = from.x - posB.x, fz = from.z - posB.z;
        if (slabsMeet(from.y + cA.y) && fx * fx + fz * fz < reach) return false;
        const float d = std::sqrt(d2);
        const KedoVector3 n = d > 0.0f ? KedoVector3(dx / d, 0.0f, dz / d) : KedoVector3(0.0f, 1.0f, 0.0f);
        const float apart = rA + rB + 0.02f;
        mSafePoint = KedoVector3(posB.x + n.x * apart, pos.y, posB.z + n.z * apart);
        mCollisionPoint = KedoVector3(posB.x, by, posB.z) + n * rB;
        mCollisionNormal = n;
        const KedoTransform* bodyB = b->GetTransform();
        mImpulseType =
            bodyB && bodyB->IsPushable() && bodyB->GetMassInv() > 0.0f ? kTwoBodies : kFixedSurface;
        return true;
    }
    case PhysicsManager::kShapeMesh: {
        const KedoVector3 d = pos - from;
        const KedoVector3 centre(pos.x, pos.y + cA.y, pos.z);
        gCheckSphereCollisionFlag = false;
        gCheckSphereRadius = 0.5f * radiusA;
        const float e = gCheckSphereRadius + 0.1f;
        KedoVector3 local = b->GetLocalPosition(centre);
        gCheckSphereCollisionMoveDir = b->GetLocalDirection(d);
        shapeB.ForAllSectors(local - KedoVector3(e, e, e), local + KedoVector3(e, e, e), SphereBspCallBack,
                             &local);
        if (!gCheckSphereCollisionFlag) return false;
        mCollisionNormal = Normalize(b->GetWorldDirection(gCheckSphereCollisionNormal));
        const KedoVector3 w = b->GetWorldPosition(gCheckSphereCollisionPoint);
        const float dn = DotProduct(d, mCollisionNormal);
        mSafePoint = dn < 0.0f ? from - mCollisionNormal * dn : from;
        mCollisionPoint = KedoVector3(w.x, w.y - cA.y, w.z);
        mImpulseType = kFixedSurface;
        return true;
    }
    default:
        return false;
    }
}

KedoIntersectStatus PhysicsContacts::SphereBspCallBack(void* context, const int* indices, int count,
                                                       const float* vertices, int stride) {
    const KedoVector3& l = *static_cast<const KedoVector3*>(context);
    if (count < 3) return 1;
    KedoVector3 q;
    if (!KedoPointToPolygonDistance(l, indices, count, vertices, stride, 500.0f, q)) return 1;
    const KedoVector3 off = q - l;
    const float dist2 = DotProduct(off, off);
    if (dist2 > gCheckSphereRadius * gCheckSphereRadius) return 1;
    auto vertex = [&](int k) {
        const float* v = vertices + indices[k] * stride / 4;
        return KedoVector3(v[0], v[1], v[2]);
    };
    const KedoVector3 a = vertex(0);
    const KedoVector3 nf = CrossProduct(vertex(1) - a, vertex(2) - a);
    if (!(DotProduct(nf, nf) > 0.0f)) return 1; // a degenerate polygon has no face to meet
    if (gCheckSphereCollisionFlag && dist2 >= sShortestDist) return 1;
    // A face that points the same way as the movement cannot be run into.
    if (DotProduct(gCheckSphereCollisionMoveDir, nf) >= 0.0f) return 1;
    gCheckSphereCollisionNormal = Normalize(nf);
    gCheckSphereCollisionPoint = q;
    sShortestDist = dist2;
    gCheckSphereCollisionFlag = true;
    return 1;
}

bool PhysicsContacts::ApplyImpulse(KedoObject* a, KedoObject* b) {
    KedoTransform* bodyA = a ? a->GetTransform() : nullptr;
    KedoTransform* bodyB = b ? b->GetTransform() : nullptr;
    if (!bodyA) return false;
    const KedoVector3 n = mCollisionNormal;
    const KedoVector3 p = mCollisionPoint;
    const KedoVector3 v = bodyA->GetVelocity();
    const float vn = DotProduct(v, n);

    if (IsOrdnance(bodyA)) {
        if (vn <= 0.0f) {
            bodyA->CollisionCallBack(bodyB, -1.5f * vn, p, n);
            if (a->IsLive() && b && b->IsLive() && bodyB && bodyB->IsCollidable())
                bodyA->SetVelocity((v - n * (2.0f * vn)) * 0.75f);
        }
        return true;
    }
    const int playerA = LocalPlayer(a);
    switch (mImpulseType) {
    case kPointContact:
        if (vn <= 0.0f) {
            bodyA->SetVelocity(v - n * (2.0f * vn));
            bodyA->CollisionCallBack(bodyB, -2.0f * vn, p, n);
        }
        return true;
    case kFixedSurface: {
        if (vn > 0.0f) return true;
        // The normal speed is reversed at 0.3 of its size.
        const KedoVector3 after = v - n * (1.3f * vn);
        if (playerA >= 0) ShakeFor(playerA, Length(v - after));
        bodyA->SetVelocity(after);
        bodyA->CollisionCallBack(bodyB, -1.3f * vn, p, n);
        if (bodyB) bodyB->CollisionCallBack(bodyA, -1.3f * vn, p, n);
        if (playerA >= 0 && IsFlyer(bodyA) && after.x * after.x + after.z * after.z > 100.0f)
            TurnAway(a, after);
        return true;
    }
    case kTwoBodies: {
        if (vn >= 0.0f || !bodyB) return true;
        const float iA = bodyA->GetMassInv(), iB = bodyB->GetMassInv();
        const KedoVector3 vB = bodyB->GetVelocity();
        const float denominator = (iA + iB) * DotProduct(n, n);
        if (!(denominator > 0.0f)) return true;
        const float j = -0.7f * DotProduct(v - vB, n) / denominator;
        if (j < 0.0f) return true;
        const bool killedB = CollisionDamage(a, Length(v), b);
        const bool killedA = CollisionDamage(b, Length(vB), a);
        if (killedA || killedB) return true;

        const KedoVector3 afterA = v + n * (j * iA);
        if (playerA >= 0) ShakeFor(playerA, Length(v - afterA));
        bodyA->SetVelocity(afterA);
        if (playerA >= 0 && IsFlyer(bodyA) && DotProduct(afterA, afterA) > 100.0f) TurnAway(a, afterA);
        const int playerB = LocalPlayer(b);
        const KedoVector3 afterB = vB - n * (j * iB);
        if (playerB >= 0) ShakeFor(playerB, Length(vB - afterB));
        bodyB->SetVelocity(afterB);
        if (playerB >= 0 && IsFlyer(bodyB) && DotProduct(afterB, afterB) > 100.0f) TurnAway(b, afterB);
        bodyA->CollisionCallBack(bodyB, j * iA, p, n);
        bodyB->CollisionCallBack(bodyA, -j * iB, p, n);
        return true;
    }
    default:
        return false;
    }
}
