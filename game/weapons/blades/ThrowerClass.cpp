/*
 * Loads a thrower's settings and does its aiming arithmetic. The ordnance class supplies the
 * launch speed, gravity scale and life span on which the default range and the lead depend.
 * Gravity splits the queries in two: ordnance that falls is thrown on an arc and judged by a clear
 * lob, while ordnance that flies straight needs a clear line to the target. The queries change no
 * state.
 */
#include "game/weapons/blades/ThrowerClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/weapons/blades/ThrowerPhysics.h"

#include <cmath>

KEDO_TYPE_DEFINE(ThrowerClass);

ThrowerClass gThrower("thrower");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";
constexpr float kGravity = 9.8f;
constexpr float kIndirectThreshold = 0.0001f;

float Dot(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

ThrowerClass::ThrowerClass(const char* name, const ThrowerClass& p, const KedoFile& file)
    : WeaponClass(name, p, file), ordnance(p.ordnance), aimHigh(p.aimHigh), aimRoot(p.aimRoot),
      throwDelay(p.throwDelay) {
    char ord[64] = "";
    // The first pattern needs at least one character between the quotes. The second matches an
    // empty pair and clears the inherited ordnance; with no key at all it stays.
    if (file.ReadSectionToken(kPhysicsSection, "ordConfig", " = \"%63[^\"]\"", ord) > 0)
        ordnance = ClassLoader::GetLoader()->FindItem(ord);
    else if (file.ReadSectionToken(kPhysicsSection, "ordConfig", " = \"%[\"]", ord) > 0)
        ordnance = nullptr;
    file.ReadSectionToken(kPhysicsSection, "aimHigh", " = %d", &aimHigh);
    file.ReadSectionToken(kPhysicsSection, "aimRoot", " = %d", &aimRoot);
    file.ReadSectionToken(kPhysicsSection, "throwDelay", " = %f", &throwDelay);
    // Only a class without a range gets one worked out: the distance flown in a lifetime, capped
    // at v * v / g, the longest level throw. At speed 30, full gravity and a life of 5, 150
    // becomes about 91.8.
    if (!(GetWeaponRange() > 0.0f) && ordnance) {
        const float v = ordnance->GetVelocForward();
        const float g = kGravity * ordnance->GetGravityScale();
        float range = ordnance->GetLifeSpan() * v;
        if (g > kIndirectThreshold && range > v * v / g) range = v * v / g;
        SetWeaponRange(range);
    }
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) ThrowerPhysics(object, *this));
}

GameObjectClass* ThrowerClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ThrowerClass(name, *this, file);
}

bool ThrowerClass::IsIndirect() const {
    return ordnance && ordnance->GetGravityScale() > kIndirectThreshold;
}

bool ThrowerClass::IsLinedUp(const KedoVector3& aim, float, float toleranceX, float toleranceY) const {
    const bool across = -toleranceX < aim.x && aim.x < toleranceX && aim.z > 0.0f;
    // An arc points well above its target, so height is not tested.
    if (IsIndirect()) return across;
    return across && -toleranceY < aim.y && aim.y < toleranceY;
}

bool ThrowerClass::AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                             const KedoVector3& to) const {
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    if (!(h < GetWeaponRange())) return false;
    PhysicsManager* physics = PhysicsManager::Get();
    KedoObject* hit = nullptr;
    KedoVector3 normal;
    if (IsIndirect()) {
        // As much up as across gives 45 degrees: 3 and 4 across make h = 5. Only an obstacle near
        // the start counts, so target may be null here.
        KedoVector3 lob(dx, h, dz);
        const float length = std::sqrt(Dot(lob, lob));
        if (length > 0.0f) lob = lob * (1.0f / length);
        return !(physics->RayHit(shooter, &hit, from, from + lob * kLobClearance, normal) < 1.0f);
    }
    if (!target) return false;
    physics->RayHit(shooter, &hit, from, to, normal);
    return hit && hit == target->GetRoot();
}

KedoVector3 ThrowerClass::GetLeadPosition(const KedoVector3& from, const KedoVector3& p,
                                          const KedoVector3& v) const {
    if (!ordnance) return p;
    const float s = ordnance->GetVelocForward();
    const float g = kGravity * ordnance->GetGravityScale();
    const KedoVector3 d = p - from;
    const float dd = Dot(d, d);
    if (g < kIndirectThreshold) {
        const float dv = Dot(d, v);
        // Solves for the time at which ordnance of speed s meets the moving target. For d = 0 0
        // 16, v = 12 0 0 and s = 20, D is 65536 and t = 256 / 256 = 1.
        const float D = dv * dv - (Dot(v, v) - s * s) * dd;
        float t = dd / (-dv + (D > 0.0f ? std::sqrt(D) : 0.0f));
        // Also turns away a t that is not a number, as when target and thrower coincide.
        if (!(t > 0.0f)) return p;
        t = std::min(t, ordnance->GetLifeSpan());
        return p + v * t;
    }
    // T2 is the squared flight time to the target's present place. At s = 20, g = 9.8 and 20 away
    // on the level, the low arc has T2 of about 1.07 and aims 5.2 higher; the high one about 15.6
    // and 76. Beyond reach D is not positive and the root is left out.
    const float D = (s * s - g * d.y) * (s * s - g * d.y) - g * g * dd;
    float k = s * s - g * d.y;
    if (D > 0.0f) k += std::sqrt(D);
    const float T2 = aimHigh ? 2.0f * k / (g * g) : 2.0f * dd / k;
    if (!(T2 > 0.0f)) return p;
    KedoVector3 out = p;
    out.y += 0.5f * g * T2;
    // Only the low arc leads a moving target, by that same flight time.
    if (!aimHigh) out = out + v * std::sqrt(T2);
    return out;
}
