#include "game/objects/model/ForcePush.h"

#include "engine/core/KedoMatrix.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"

#include <cmath>

namespace {

constexpr int kMaxObjects = 1024;

// The area the object's box presents along u: each face weighted by how squarely it faces u.
float PresentedArea(const KedoObject& object, const KedoVector3& u) {
    const KedoVector4& half = object.GetDimensions();
    const KedoMatrix m(object.GetRotation(), object.GetPosition());
    const KedoVector3 right(m.right.x, m.right.y, m.right.z);
    const KedoVector3 up(m.up.x, m.up.y, m.up.z);
    const KedoVector3 front(m.front.x, m.front.y, m.front.z);
    return 4.0f * half.y * half.z * std::fabs(DotProduct(right, u)) +
           4.0f * half.x * half.z * std::fabs(DotProduct(up, u)) +
           4.0f * half.x * half.y * std::fabs(DotProduct(front, u));
}

} // namespace

void ForcePush(const KedoObject* source, const KedoVector3& origin, const KedoVector3& direction, float range,
               float halfAngle, float damage, float push, float) {
    KedoObject* found[kMaxObjects];
    const int count = PhysicsManager::Get()->GetObjectsInRange(source, origin, range, found, kMaxObjects);
    const float edge = std::cos(halfAngle);
    for (int i = 0; i < count; ++i) {
        KedoObject* object = found[i];
        const KedoVector3 d = object->GetPosition() - origin;
        const float distance = std::sqrt(DotProduct(d, d));
        // An object exactly at the centre has no direction of its own: it is pushed along the
        // axis rather than by a division by zero.
        const KedoVector3 u = distance > 0.0f ? d * (1.0f / distance) : direction;
        if (DotProduct(u, direction) < edge) continue;
        // The search takes a square around the centre: its corners lie beyond the range, where
        // the fall-off would turn negative and pull objects in and heal them.
        if (distance > range) continue;
        const float falloff = 1.0f - distance / range;
        KedoTransform* body = object->GetTransform();
        if (body && body->IsActive() && body->IsPushable()) {
            const float gain = PresentedArea(*object, u) * falloff * push * body->GetMassInv();
            body->SetVelocity(body->GetVelocity() + u * gain);
        }
        if (StatusData* status = StatusData::Get(object)) {
            const float amount = falloff * damage;
            if (auto* physics = KedoCast<Physics>(body)) physics->ApplyHit(origin, direction, amount);
            status->ApplyDamage(amount);
        }
    }
}
