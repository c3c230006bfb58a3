/*
 * Builds the settings of a push in layers: a new class copies each value of its prototype, then
 * the "[Physics]" section of its file overrides the ones it names. gPush, which holds the header's
 * defaults, is a prototype to start from, and CreateInstance lets any class serve as one in turn.
 * The finished settings go into a PushPhysics that becomes the behaviour of the class's mesh
 * object.
 */
#include "game/weapons/force/PushClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/force/PushPhysics.h"

KEDO_TYPE_DEFINE(PushClass);

PushClass gPush("push");

PushClass::PushClass(const char* name, const PushClass& p, const KedoFile& file)
    : ForceClass(name, p, file), boltEffect(Hold(p.boltEffect)), fireDelay(p.fireDelay), lifeSpan(p.lifeSpan),
      radius(p.radius), angle(p.angle), damageCenter(p.damageCenter), damageEdge(p.damageEdge),
      pushCenter(p.pushCenter), pushEdge(p.pushEdge), shakeCenter(p.shakeCenter), shakeEdge(p.shakeEdge),
      friendScale(p.friendScale), organicScale(p.organicScale), inorganicScale(p.inorganicScale),
      aimRoot(p.aimRoot) {
    const char* section = "[Physics]";
    char bolt[kFileNameSize] = "";
    if (file.ReadSectionToken(section, "boltEmitterFile", " = \"%127[^\"]\"", bolt) > 0) {
        // The reference inherited from the prototype is given up before the pointer is
        // overwritten, so the class still holds just the one its destructor drops.
        Drop(boltEffect);
        boltEffect = ParticleEmitterDesc::Get(bolt);
    }
    file.ReadSectionToken(section, "fireDelay", " = %f", &fireDelay);
    file.ReadSectionToken(section, "lifeSpan", " = %f", &lifeSpan);
    struct {
        const char* key;
        Range* range;
    } const pairs[] = {{"effectRadius", &radius},       {"effectAngle", &angle},
                       {"damageCenter", &damageCenter}, {"damageEdge", &damageEdge},
                       {"pushCenter", &pushCenter},     {"pushEdge", &pushEdge},
                       {"shakeCenter", &shakeCenter},   {"shakeEdge", &shakeEdge}};
    // A line with a single number changes the start only; the end keeps the prototype's value.
    for (const auto& pair : pairs)
        file.ReadSectionToken(section, pair.key, " = %f %f", &pair.range->start, &pair.range->end);
    file.ReadSectionToken(section, "friendScale", " = %f", &friendScale);
    file.ReadSectionToken(section, "organicScale", " = %f", &organicScale);
    file.ReadSectionToken(section, "inorganicScale", " = %f", &inorganicScale);
    file.ReadSectionToken(section, "aimRoot", " = %d", &aimRoot);
    // Has to come last: PushPhysics copies the settings in its constructor, so a value read later
    // would not reach it.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) PushPhysics(object, *this));
}

PushClass::~PushClass() {
    Drop(boltEffect);
}

GameObjectClass* PushClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new PushClass(name, *this, file);
}
