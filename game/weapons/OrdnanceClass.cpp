/*
 * Turns a class file into an ordnance class and that class into shots. The constructor starts from
 * the prototype's values, lets the [Physics] keys override them, and only then gives the template
 * its OrdnancePhysics, because that behaviour takes its settings from the class as it is built.
 * Derived kinds put their own behaviour in place through ReplaceTemplateBehaviour. Build then
 * connects a shot's controller, if it carries one.
 */
#include "game/weapons/OrdnanceClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/app/Controller.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/OrdnancePhysics.h"
#include "platform/sound/Sound.h"

KEDO_TYPE_DEFINE(OrdnanceClass);

OrdnanceClass gOrdnance("ordnance");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

} // namespace

OrdnanceClass::OrdnanceClass(const char* label) : GameObjectClass(label) {
    SetCategory(7);
    SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_IMPORTANT);
}

OrdnanceClass::OrdnanceClass(const char* name, const OrdnanceClass& prototype, const KedoFile& file)
    : GameObjectClass(name, prototype, file) {
    mExplosionClass = prototype.mExplosionClass;
    mLifeSpan = prototype.mLifeSpan;
    // Each pointer copied here takes its own reference, matched by a Drop in the destructor. The
    // prototype's mLight is deliberately absent from these copies, since a light is not inherited.
    Hold(mHitTerrainSound = prototype.mHitTerrainSound);
    Hold(mHitObjectSound = prototype.mHitObjectSound);
    Hold(mEmitter = prototype.mEmitter);

    char text[kFileNameSize] = "";
    // "%[" converts nothing for an empty name, so an empty name is told apart by the bare quotes.
    if (file.ReadSectionToken(kPhysicsSection, "expConfig", " = \"%127[^\"]\"", text) > 0)
        mExplosionClass = ClassLoader::GetLoader()->FindItem(text);
    else if (file.ReadSectionToken(kPhysicsSection, "expConfig", " = \"%[\"]", text) > 0)
        mExplosionClass = nullptr;
    // The field already holds the prototype's life span, which stays when the key is absent.
    file.ReadSectionToken(kPhysicsSection, "lifeSpan", " = %f", &mLifeSpan);
    text[0] = 0;
    if (file.ReadSectionToken(kPhysicsSection, "effectEmitterFile", " = \"%127[^\"]\"", text) > 0) {
        // The inherited emitter is let go before its pointer is overwritten. An empty name
        // converts nothing, so unlike expConfig it keeps the prototype's emitter.
        Drop(mEmitter);
        mEmitter = ParticleEmitterDesc::Get(text);
    }
    ReadLight(file);
    ReadPhysicsSound(file, "hitTerrainSound", mHitTerrainSound);
    ReadPhysicsSound(file, "hitObjectSound", mHitObjectSound);

    if (GameObject* object = GetMesh()) {
        KedoRigidBodyDesc body{1.0f};
        auto* physics = new (true) OrdnancePhysics(object, body, *this);
        ReplaceTemplateBehaviour(physics);
        // Shots are points: the physics world tests them by their path, not by a shape.
        auto* point = new (true) KedoCollision(object);
        point->SetName("point");
        object->AttachCollision(point);
        point->Release();
    }
}

OrdnanceClass::~OrdnanceClass() {
    Drop(mEmitter);
    Drop(mHitTerrainSound);
    Drop(mHitObjectSound);
    // The light has a single owner and no reference count. OrdnancePhysics keeps this bare
    // pointer, so a shot must not use it after its class is gone.
    delete mLight;
}

// Either key is enough to get a light: a range alone gives white, a colour alone gives the default
// range of 10.
void OrdnanceClass::ReadLight(const KedoFile& file) {
    float range = kDefaultLightRange;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const bool hasRange = file.ReadSectionToken(kPhysicsSection, "lightRange", " = %f", &range) > 0;
    const bool hasColour = file.ReadSectionToken(kPhysicsSection, "lightColor", " = %f %f %f %f", &colour[0],
                                                 &colour[1], &colour[2], &colour[3]) > 0;
    // A class shows a light only when its own file asks for one.
    if (!hasRange && !hasColour) return;
    mLight = new KedoLightDescriptor{};
    mLight->type = 1;
    mLight->range = range;
    mLight->firstAngle = 6.283f;
    mLight->secondAngle = 6.283f;
    for (int i = 0; i < 4; ++i) {
        mLight->ambient[i] = 0.0f;
        mLight->color[i] = colour[i];
        mLight->secondColor[i] = 0.0f;
    }
    mLight->constantAttenuation = 1.0f;
    mLight->linearAttenuation = 0.0f;
    // Makes the light fall to a tenth at its range: range 10 gives 9 / 100 = 0.09, and at distance
    // 10 the divisor is 1 + 0.09 * 100 = 10. A zero range skips the division.
    mLight->quadraticAttenuation = range != 0.0f ? 9.0f / (range * range) : 0.0f;
    mLight->reserved = 0;
}

// Takes over the caller's reference and releases it on both paths, so the caller must not release
// the behaviour itself.
void OrdnanceClass::ReplaceTemplateBehaviour(KedoTransform* behaviour) {
    GameObject* object = GetMesh();
    if (!object) {
        behaviour->Release();
        return;
    }
    // The old behaviour's velocity and spin have to be read before the new one takes its place.
    if (KedoTransform* old = object->GetTransform()) {
        behaviour->SetVelocity(old->GetVelocity());
        behaviour->SetOmega(old->GetOmega());
    }
    if (auto* physics = KedoCast<Physics>(behaviour))
        physics->SetCollisionSwitches(GetCollisionGenerator() != 0, GetCollisionRecipient() != 0,
                                      GetApplyDynamics() != 0, GetMovablePhysics() != 0);
    object->AttachTransform(behaviour);
    behaviour->Release();
}

GameObjectClass* OrdnanceClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new OrdnanceClass(name, *this, file);
}

GameObject* OrdnanceClass::Build(const GameObjectDescriptor& desc) const {
    GameObject* shot = GameObjectClass::Build(desc);
    if (!shot) return nullptr;
    if (auto* controller = static_cast<Controller*>(shot->GetUserData(Controller::kUserDataId))) {
        // The port is connected before the controller is registered. A shot without physics still
        // has its controller registered, just with no port set here.
        if (Physics* physics = shot->GetPhysics()) controller->SetOutputPort(&physics->GetInputPort(), 0);
        PhysicsManager::Get()->AddControl(controller, shot);
    }
    return shot;
}
