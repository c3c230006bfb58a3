/*
 * Reads the settings of a beam weapon from its file and answers the aiming questions asked about
 * it. A new class starts as a copy of its prototype, with its own references to effects and
 * sounds, and each key found in the file then overrides one setting. The finished settings are
 * handed to a StreamPhysics placed on the template object. The static beam tests take the range
 * and tolerances as arguments, so they depend on no instance.
 */
#include "game/weapons/StreamClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/StreamPhysics.h"
#include "platform/sound/Sound.h"

KEDO_TYPE_DEFINE(StreamClass);

StreamClass gStream("stream");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

} // namespace

void StreamClass::ReadEffect(const KedoFile& file, const char* key, ParticleEmitterDesc*& effect) {
    char name[kFileNameSize] = "";
    // A missing key, or an empty pair of quotes, converts nothing and leaves the inherited effect
    // in place. The pattern stores up to 127 characters and a terminator, so the buffer must hold
    // at least 128.
    if (file.ReadSectionToken(kPhysicsSection, key, " = \"%127[^\"]\"", name) <= 0) return;
    Drop(effect);
    effect = ParticleEmitterDesc::Get(name);
}

StreamClass::StreamClass(const char* name, const StreamClass& prototype, const KedoFile& file)
    : WeaponClass(name, prototype, file), damageValue(prototype.damageValue),
      friendScale(prototype.friendScale), streamCost(prototype.streamCost), chargeTime(prototype.chargeTime),
      minTime(prototype.minTime), maxTime(prototype.maxTime), effectCharge(Hold(prototype.effectCharge)),
      effectStart(Hold(prototype.effectStart)), effectStream(Hold(prototype.effectStream)),
      effectEnd(Hold(prototype.effectEnd)), hitTerrainSound(Hold(prototype.hitTerrainSound)),
      hitObjectSound(Hold(prototype.hitObjectSound)) {
    file.ReadSectionToken(kPhysicsSection, "damageValue", " = %f", &damageValue);
    file.ReadSectionToken(kPhysicsSection, "friendScale", " = %f", &friendScale);
    file.ReadSectionToken(kPhysicsSection, "ammoCost", " = %f", &streamCost);
    file.ReadSectionToken(kPhysicsSection, "chargeTime", " = %f", &chargeTime);
    file.ReadSectionToken(kPhysicsSection, "minTime", " = %f", &minTime);
    file.ReadSectionToken(kPhysicsSection, "maxTime", " = %f", &maxTime);
    ReadEffect(file, "effectCharge", effectCharge);
    ReadEffect(file, "effectStart", effectStart);
    ReadEffect(file, "effectFile", effectStream);
    ReadEffect(file, "effectEnd", effectEnd);
    ReadPhysicsSound(file, "hitTerrainSound", hitTerrainSound);
    ReadPhysicsSound(file, "hitObjectSound", hitObjectSound);
    // This has to follow the reads: StreamPhysics copies the settings in its constructor and would
    // not see later changes.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) StreamPhysics(object, *this));
}

StreamClass::~StreamClass() {
    Drop(hitTerrainSound);
    Drop(hitObjectSound);
    Drop(effectCharge);
    Drop(effectStart);
    Drop(effectStream);
    Drop(effectEnd);
}

GameObjectClass* StreamClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new StreamClass(name, *this, file);
}

bool StreamClass::BeamReaches(float range, const GameObject* shooter, const KedoObject* target,
                              const KedoVector3& from, const KedoVector3& to) {
    const float dx = from.x - to.x;
    const float dz = from.z - to.z;
    // Compares squares and ignores height. The limit itself is out of reach: with range 50,
    // offsets of 30 and 40 give 2500 >= 2500 and fail.
    if (dx * dx + dz * dz >= range * range) return false;
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    PhysicsManager::Get()->RayHit(shooter, &hit, from, to, normal);
    if (!hit || !target) return false;
    // The hit is compared with the top of the target's hierarchy, so aiming at a part of a unit
    // counts when the ray reports the unit.
    const KedoObject* root = target;
    while (root->GetParent()) root = root->GetParent();
    return hit == root;
}

bool StreamClass::BeamLinedUp(const KedoVector3& aimPoint, float toleranceX, float toleranceY) {
    // The limits are exclusive, so a tolerance of 0 never passes, and a point behind or level with
    // the weapon fails on z.
    return -toleranceX < aimPoint.x && aimPoint.x < toleranceX && -toleranceY < aimPoint.y &&
           aimPoint.y < toleranceY && aimPoint.z > 0.0f;
}

bool StreamClass::AbleToHit(const GameObject* shooter, const KedoObject* target, const KedoVector3& from,
                            const KedoVector3& to) const {
    return BeamReaches(GetWeaponRange(), shooter, target, from, to);
}

bool StreamClass::IsLinedUp(const KedoVector3& aimPoint, float, float toleranceX, float toleranceY) const {
    return BeamLinedUp(aimPoint, toleranceX, toleranceY);
}
