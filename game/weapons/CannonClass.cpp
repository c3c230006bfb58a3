/*
 * Builds cannon classes by reading the keys of one file section over a prototype's values, then
 * answers aiming queries by solving the flight of the ordnance. Ordnance whose gravity counts as
 * none is treated as flying in a straight line; the rest is treated as a lob, with its own
 * equations for range, lead and line of fire. The queries accept a class without ordnance and then
 * give the target's own position or false.
 */
#include "game/weapons/CannonClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/weapons/CannonPhysics.h"
#include "host/os/OS.h"

#include <cmath>

KEDO_TYPE_DEFINE(CannonClass);

CannonClass gCannon("cannon");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";
constexpr float kGravity = 9.8f;

// A class named by "ordConfig" or "powerupOrdConfig"; an empty name gives none.
void ReadClass(const KedoFile& file, const char* key, GameObjectClass*& cls) {
    char name[GameObjectClass::kFileNameSize] = "";
    // A scanset needs at least one character, so an empty name fails this read; the second pattern
    // then matches the closing quote right after the opening one and clears the class. With the
    // key absent both fail and the prototype's class stays.
    if (file.ReadSectionToken(kPhysicsSection, key, " = \"%127[^\"]\"", name) > 0)
        cls = ClassLoader::GetLoader()->FindItem(name);
    else if (file.ReadSectionToken(kPhysicsSection, key, " = \"%[\"]", name) > 0)
        cls = nullptr;
}

float SquaredLength(const KedoVector3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float Dot(const KedoVector3& a, const KedoVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// The prototype's values are copied first, so a key the file leaves out keeps the inherited value.
CannonClass::CannonClass(const char* name, const CannonClass& prototype, const KedoFile& file)
    : WeaponClass(name, prototype, file), ordnance(prototype.ordnance),
      powerupOrdnance(prototype.powerupOrdnance), tuning(prototype.tuning), aimHigh(prototype.aimHigh),
      leadRatio(prototype.leadRatio), autoFire(prototype.autoFire) {
    ReadClass(file, "ordConfig", ordnance);
    ReadClass(file, "powerupOrdConfig", powerupOrdnance);
    file.ReadSectionToken(kPhysicsSection, "fireDelay", " = %f", &tuning.fireDelay);
    file.ReadSectionToken(kPhysicsSection, "fireDelayVar", " = %f", &tuning.fireDelayVar);
    file.ReadSectionToken(kPhysicsSection, "salvoCount", " = %d", &tuning.salvoCount);
    file.ReadSectionToken(kPhysicsSection, "salvoInit", " = %f", &tuning.salvoInit);
    file.ReadSectionToken(kPhysicsSection, "salvoInitVar", " = %f", &tuning.salvoInitVar);
    file.ReadSectionToken(kPhysicsSection, "salvoDelay", " = %f", &tuning.salvoDelay);
    file.ReadSectionToken(kPhysicsSection, "salvoDelayVar", " = %f", &tuning.salvoDelayVar);
    file.ReadSectionToken(kPhysicsSection, "varianceYaw", " = %f", &tuning.varianceYaw);
    file.ReadSectionToken(kPhysicsSection, "variancePitch", " = %f", &tuning.variancePitch);
    file.ReadSectionToken(kPhysicsSection, "aimHigh", " = %d", &aimHigh);
    file.ReadSectionToken(kPhysicsSection, "leadRatio", " = %f", &leadRatio);
    file.ReadSectionToken(kPhysicsSection, "autoFire", " = %d", &autoFire);
    // The shots of a salvo share its cost and its animation arithmetic: a salvo has one shot at least.
    if (tuning.salvoCount < 1) {
        host::os::Report("Class %s: salvoCount %d is taken as 1\n", name, tuning.salvoCount);
        tuning.salvoCount = 1;
    }
    CalculateWeaponRange();
    // Comes after all keys are read and the salvo count is corrected, because the template
    // behaviour copies ordnance and tuning from this class when it is constructed.
    if (GameObject* object = GetMesh())
        ReplaceTemplateBehaviour(new (true) CannonPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* CannonClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new CannonClass(name, *this, file);
}

void CannonClass::CalculateWeaponRange() {
    // A positive range is kept, so a caller that changes the ordnance must set the range to 0
    // before calculating again.
    if (GetWeaponRange() > 0.0f || !ordnance) return;
    const float v = ordnance->GetVelocForward();
    const float g = kGravity * ordnance->GetGravityScale();
    float range = ordnance->GetLifeSpan() * v;
    // The longest level throw is v²/g: at speed 30 and gravity scale 1 that is 900 / 9.8, about
    // 91.8, so a life of 2 s (60) is not cut but one of 100 s (3000) is.
    if (g > kIndirectThreshold && range > v * v / g) range = v * v / g;
    SetWeaponRange(range);
}

KedoVector3 CannonClass::GetLeadPosition(const KedoVector3& from, const KedoVector3& targetPosition,
                                         const KedoVector3& targetVelocity) const {
    if (!ordnance) return targetPosition;
    const float v = ordnance->GetVelocForward();
    const float g = kGravity * ordnance->GetGravityScale();
    const KedoVector3 d = targetPosition - from;
    const KedoVector3& c = targetVelocity;
    if (!(g > kIndirectThreshold)) {
        if (leadRatio == 0.0f) return targetPosition;
        const float dc = Dot(d, c);
        const float dd = SquaredLength(d);
        // Meeting the target means |d + c·t| = v·t, a quadratic in t. Dividing dd by the root term
        // avoids dividing by |c|² - v², which is zero at equal speeds. With d = (0,0,20), c =
        // (6,0,0) and v = 10, disc is 25600, the root 160 and t = 400 / 160 = 2.5 s.
        const float disc = dc * dc - (SquaredLength(c) - v * v) * dd;
        const float root = disc > 0.0f ? std::sqrt(disc) : 0.0f;
        float t = dd / (-dc + root);
        // A target outrunning the shot gives a negative time. The negated test also catches the
        // NaN of 0 / 0 when the target is at the firing position.
        if (!(t > 0.0f)) return targetPosition;
        const float life = ordnance->GetLifeSpan();
        // The lead goes no further than the shot lives.
        if (t > life) t = life;
        return targetPosition + c * (t * leadRatio);
    }
    // For a lob, |d + ½g·t² up| = v·t is a quadratic in t². Its larger root is the high arc,
    // 2·k2/g²; the smaller follows from the product of the roots as 2|d|²/k2. At v = 20, g = 9.8
    // and 20 ahead on level ground, k2 is about 748.7, so the low arc has t² of about 1.07 and
    // aims about 5.2 above the target.
    const float k = v * v - g * d.y;
    const float disc = k * k - g * g * SquaredLength(d);
    // A target out of reach makes disc negative; k alone then still gives an aim.
    const float k2 = disc > 0.0f ? k + std::sqrt(disc) : k;
    const float t2 = aimHigh != 0 ? 2.0f * k2 / (g * g) : 2.0f * SquaredLength(d) / k2;
    if (!(t2 > 0.0f)) return targetPosition;
    const KedoVector3 raised(targetPosition.x, targetPosition.y + 0.5f * g * t2, targetPosition.z);
    if (leadRatio == 0.0f) return raised;
    // The flight time is the one to the target's present position, so the lead is a single
    // estimate, not refined for the distance the target covers meanwhile.
    return raised + c * (leadRatio * std::sqrt(t2));
}

bool CannonClass::IsIndirect() const {
    return ordnance && ordnance->GetGravityScale() > kIndirectThreshold;
}

bool CannonClass::AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                            const KedoVector3& to) const {
    // Without ordnance nothing flies, so nothing is hit.
    if (!ordnance) return false;
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    // Range is measured on the horizontal alone; a difference in height does not count, and a
    // target exactly at the range is out.
    if (h >= GetWeaponRange()) return false;
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 0.0f, 0.0f);
    PhysicsManager* physics = PhysicsManager::Get();
    if (IsIndirect()) {
        // Only the first stretch of a 45-degree lob towards the target needs to be clear. Straight
        // above or below there is no horizontal way to lob, so such a target cannot be hit.
        if (!(h > 0.0f)) return false;
        // Using h as the rise gives the 45 degrees: dx = 30 and dz = 40 make h = 50, and the
        // 20-long probe then climbs about 14.1 while going 14.1 forward.
        const float length = std::sqrt(dx * dx + h * h + dz * dz);
        const KedoVector3 direction(dx / length, h / length, dz / length);
        const KedoVector3 probe = from + direction * 20.0f;
        return physics->RayHit(shooter, &hit, from, probe, normal) >= 1.0f || !hit;
    }
    physics->RayHit(shooter, &hit, from, to, normal);
    if (!hit || !target) return false;
    // The ray's hit is compared with the topmost parent, so a target that is a part of a unit
    // counts when the unit is hit.
    const KedoObject* root = target;
    while (root->GetParent()) root = root->GetParent();
    return hit == root;
}

// The bounds are strict, so a tolerance of 0 never lines up. A lob ignores height, since its aim
// point is raised above the target.
bool CannonClass::IsLinedUp(const KedoVector3& aimPoint, float, float toleranceX, float toleranceY) const {
    if (!ordnance) return false;
    const bool side = -toleranceX < aimPoint.x && aimPoint.x < toleranceX;
    if (IsIndirect()) return side && aimPoint.z > 0.0f;
    return side && -toleranceY < aimPoint.y && aimPoint.y < toleranceY && aimPoint.z > 0.0f;
}
