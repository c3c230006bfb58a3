/*
 * Builds weapon classes of the confuse kind from class files. gConfuse serves as the prototype:
 * CreateInstance copies the class it is called on, lets the file's [Physics] keys override the
 * copied values, and gives the template object its behaviour.
 */
#include "game/weapons/force/ConfuseClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/force/ConfusePhysics.h"

KEDO_TYPE_DEFINE(ConfuseClass);

ConfuseClass gConfuse("confuse");

ConfuseClass::ConfuseClass(const char* name, const ConfuseClass& p, const KedoFile& file)
    : ForceClass(name, p, file), boltEffect(Hold(p.boltEffect)), lifeSpan(p.lifeSpan), fireDelay(p.fireDelay),
      effectRadius(p.effectRadius), effectAngle(p.effectAngle) {
    const char* section = "[Physics]";
    char bolt[kFileNameSize] = "";
    if (file.ReadSectionToken(section, "boltEmitterFile", " = \"%127[^\"]\"", bolt) > 0) {
        // The copy already holds its own reference to the prototype's emitter, so that one is
        // given back before the pointer is replaced.
        Drop(boltEffect);
        boltEffect = ParticleEmitterDesc::Get(bolt);
    }
    file.ReadSectionToken(section, "fireDelay", " = %f", &fireDelay);
    file.ReadSectionToken(section, "lifeSpan", " = %f", &lifeSpan);
    file.ReadSectionToken(section, "effectRadius", " = %f", &effectRadius);
    file.ReadSectionToken(section, "effectAngle", " = %f", &effectAngle);
    // Must follow the reads, because ConfusePhysics copies the values when constructed. It
    // replaces the ForcePhysics that the base constructor installed.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) ConfusePhysics(object, *this));
}

ConfuseClass::~ConfuseClass() {
    Drop(boltEffect);
}

GameObjectClass* ConfuseClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ConfuseClass(name, *this, file);
}
