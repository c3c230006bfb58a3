/*
 * Builds the classes of shots from configuration files. A new class starts as a copy of its
 * prototype, and the keys found in the file's physics section then replace single values, so a key
 * left out keeps what was inherited. The finished values go into a BulletPhysics that becomes the
 * template behaviour of the class's mesh.
 */
#include "game/weapons/BulletClass.h"

#include "engine/core/KedoFile.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/BulletPhysics.h"

KEDO_TYPE_DEFINE(BulletClass);

BulletClass gBullet("bullet");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

// Replaces the emitter only when the key holds a name; otherwise the inherited one and its
// reference stay. The format reads up to 127 characters plus the terminator, so the buffer must
// hold at least 128.
void ReadEmitter(const KedoFile& file, const char* key, ParticleEmitterDesc*& emitter) {
    char name[GameObjectClass::kFileNameSize] = "";
    if (file.ReadSectionToken(kPhysicsSection, key, " = \"%127[^\"]\"", name) <= 0) return;
    if (emitter) emitter->Release();
    emitter = ParticleEmitterDesc::Get(name);
}

} // namespace

BulletClass::BulletClass(const char* name, const BulletClass& prototype, const KedoFile& file)
    : OrdnanceClass(name, prototype, file), velocForward(prototype.velocForward),
      damageValue(prototype.damageValue), friendScale(prototype.friendScale),
      inheritRatio(prototype.inheritRatio), triggerRange(prototype.triggerRange),
      triggerClosest(prototype.triggerClosest), detonateClass(prototype.detonateClass),
      mDeflectEmitter(prototype.mDeflectEmitter), mShieldedEmitter(prototype.mShieldedEmitter) {
    // The copied pointers are shared with the prototype. The new class needs its own references
    // before ReadEmitter, which may release them.
    if (mDeflectEmitter) mDeflectEmitter->AddRef();
    if (mShieldedEmitter) mShieldedEmitter->AddRef();
    ReadEmitter(file, "deflectEmitterFile", mDeflectEmitter);
    ReadEmitter(file, "shieldedEmitterFile", mShieldedEmitter);
    file.ReadSectionToken(kPhysicsSection, "velocForward", " = %f", &velocForward);
    file.ReadSectionToken(kPhysicsSection, "damageValue", " = %f", &damageValue);
    file.ReadSectionToken(kPhysicsSection, "friendScale", " = %f", &friendScale);
    file.ReadSectionToken(kPhysicsSection, "inheritRatio", " = %f", &inheritRatio);
    file.ReadSectionToken(kPhysicsSection, "triggerRange", " = %f", &triggerRange);
    file.ReadSectionToken(kPhysicsSection, "triggerClosest", " = %d", &triggerClosest);
    char detonate[kFileNameSize] = "";
    // There are three outcomes: a name is looked up, an empty pair of quotes matches the second
    // format and clears the inherited class, and a missing key keeps it.
    if (file.ReadSectionToken(kPhysicsSection, "detonateClass", " = \"%127[^\"]\"", detonate) > 0)
        detonateClass = ClassLoader::GetLoader()->FindItem(detonate);
    else if (file.ReadSectionToken(kPhysicsSection, "detonateClass", " = \"%[\"]", detonate) > 0)
        detonateClass = nullptr;
    // Must stay last, because BulletPhysics copies its values from this class as they are now.
    if (GameObject* object = GetMesh())
        ReplaceTemplateBehaviour(new (true) BulletPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

BulletClass::~BulletClass() {
    if (mDeflectEmitter) mDeflectEmitter->Release();
    if (mShieldedEmitter) mShieldedEmitter->Release();
}

GameObjectClass* BulletClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new BulletClass(name, *this, file);
}

float BulletClass::GetPreSimulationTime() {
    ParticleEmitterDesc* emitter = GetFlightEmitter();
    return emitter ? emitter->mUnusedFloat : 0.0f;
}
