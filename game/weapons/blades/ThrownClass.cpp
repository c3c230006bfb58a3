/*
 * Builds a class of thrown objects from its file: the flight settings are read over the
 * prototype's values, then the template mesh gets a ThrownPhysics and a collision shape of fixed
 * size. ThrownPhysics copies its settings from the class when constructed, so the file must be
 * read first.
 */
#include "game/weapons/blades/ThrownClass.h"

#include "engine/core/KedoFile.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/blades/ThrownPhysics.h"

#include <cmath>

KEDO_TYPE_DEFINE(ThrownClass);

ThrownClass gThrown("thrown");

ThrownClass::ThrownClass(const char* name, const ThrownClass& p, const KedoFile& file)
    : BulletClass(name, p, file), lifeMin(p.lifeMin), returnTime(p.returnTime), velocTurn(p.velocTurn),
      velocSeek(p.velocSeek), omegaSpin(p.omegaSpin) {
    struct {
        const char* key;
        float* value;
    } const keys[] = {{"lifeMin", &lifeMin},
                      {"returnTime", &returnTime},
                      {"velocTurn", &velocTurn},
                      {"velocSeek", &velocSeek},
                      {"omegaSpin", &omegaSpin}};
    for (const auto& k : keys) file.ReadSectionToken("[Physics]", k.key, " = %f", k.value);
    GameObject* object = GetMesh();
    // Without a mesh the class keeps its settings but gets neither behaviour nor shape.
    if (!object) return;
    auto* physics = new (true) ThrownPhysics(object, KedoRigidBodyDesc{1.0f}, *this);
    // The motion is carried over before the old transform is replaced.
    if (const KedoTransform* old = object->GetTransform()) {
        physics->SetVelocity(old->GetVelocity());
        physics->SetOmega(old->GetOmega());
    }
    ReplaceTemplateBehaviour(physics);
    // Whatever its mesh, a thrown blade sweeps a flat box 6 wide and 2 high.
    auto* shape = new (true) KedoSphereCollision(object);
    KedoSphere sphere;
    sphere = object->GetObjectMatrix();
    sphere.size = KedoVector3(3.0f, 1.0f, 3.0f);
    // Distance from the centre to a corner of the box: 9 + 1 + 9 = 19, so about 4.36.
    sphere.radius = std::sqrt(19.0f);
    shape->SetSphere(sphere);
    object->AttachCollision(shape);
    shape->Release();
}

GameObjectClass* ThrownClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ThrownClass(name, *this, file);
}
