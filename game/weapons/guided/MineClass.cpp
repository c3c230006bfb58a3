/*
 * Builds a mine class from its file and prepares the template object its mines are made from. The
 * constructor starts from the parent's values, lets the file override them, and then, if there is
 * a mesh, attaches status, AI and destruction data and puts in the mine's behaviour and a
 * collision sphere. The values have to be final before that second half, because the template
 * parts are built from them.
 */
#include "game/weapons/guided/MineClass.h"

#include "engine/core/KedoFile.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/ai/AiData.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/guided/MinePhysics.h"
#include "host/os/OS.h"

#include <cmath>

KEDO_TYPE_DEFINE(MineClass);

MineClass gMine("mine");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

} // namespace

MineClass::MineClass(const char* name, const MineClass& parent, const KedoFile& file)
    : OrdnanceClass(name, parent, file), statusDesc(parent.statusDesc), gravityScale(parent.gravityScale),
      setAltitude(parent.setAltitude), maxAltitude(parent.maxAltitude), accelSpring(parent.accelSpring),
      accelDamp(parent.accelDamp), alphaTrack(parent.alphaTrack), alphaDamp(parent.alphaDamp),
      velocForward(parent.velocForward), accelThrust(parent.accelThrust), damageValue(parent.damageValue),
      scanRange(parent.scanRange), triggerRange(parent.triggerRange), triggerClosest(parent.triggerClosest),
      detonateClass(parent.detonateClass) {
    ReadStatus(file);
    file.ReadSectionToken(kPhysicsSection, "gravityScale", " = %f", &gravityScale);
    file.ReadSectionToken(kPhysicsSection, "setAltitude", " = %f", &setAltitude);
    file.ReadSectionToken(kPhysicsSection, "maxAltitude", " = %f", &maxAltitude);
    file.ReadSectionToken(kPhysicsSection, "accelSpring", " = %f", &accelSpring);
    file.ReadSectionToken(kPhysicsSection, "accelDamp", " = %f", &accelDamp);
    file.ReadSectionToken(kPhysicsSection, "alphaTrack", " = %f", &alphaTrack);
    file.ReadSectionToken(kPhysicsSection, "alphaDamp", " = %f", &alphaDamp);
    file.ReadSectionToken(kPhysicsSection, "velocForward", " = %f", &velocForward);
    file.ReadSectionToken(kPhysicsSection, "accelThrust", " = %f", &accelThrust);
    file.ReadSectionToken(kPhysicsSection, "damageValue", " = %f", &damageValue);
    file.ReadSectionToken(kPhysicsSection, "scanRange", " = %f", &scanRange);
    file.ReadSectionToken(kPhysicsSection, "triggerRange", " = %f", &triggerRange);
    file.ReadSectionToken(kPhysicsSection, "triggerClosest", " = %d", &triggerClosest);
    char detonate[kFileNameSize] = "";
    // This pattern needs at least one character between the quotes. An unknown name is reported
    // and leaves the mine without a detonation class, not with the parent's.
    if (file.ReadSectionToken(kPhysicsSection, "detonateClass", " = \"%127[^\"]\"", detonate) > 0) {
        detonateClass = ClassLoader::GetLoader()->FindItem(detonate);
        if (!detonateClass) host::os::Report("Class %s: detonateClass: no class '%s'\n", name, detonate);
    } else if (file.ReadSectionToken(kPhysicsSection, "detonateClass", " = \"%[\"]", detonate) > 0) {
        detonateClass = nullptr;
    }
    // The hover divides by the band between the two heights: it must have one.
    if (maxAltitude == setAltitude)
        host::os::Report("Class %s: maxAltitude equals setAltitude (%g); the mine holds no height above it\n",
                         name, double(setAltitude));

    GameObject* object = GetMesh();
    // Without a mesh there is no template to equip, and the class holds just its values.
    if (!object) return;
    auto* status = new (true) StatusData(statusDesc, object);
    object->AttachUserData(status);
    // Gives up the reference from creation, leaving the object to keep the data; the AI and
    // destruction data below follow the same pattern.
    status->Release();
    auto* ai = new (true) Rv_AiData(object);
    object->AttachUserData(ai);
    ai->Release();
    auto* destruction = new (true) DestructionData(object);
    const KedoCollision* shape = object->GetCollision();
    // The radius comes from the collision shape the mesh has now, so this has to run before
    // ReplaceTemplateCollision puts in another. Without a shape it is 0.
    LoadDestructionData(file, destruction, shape ? shape->GetSphere().radius : 0.0f);
    object->AttachUserData(destruction);
    destruction->Release();
    ReplaceTemplateBehaviour(new (true) MinePhysics(object, KedoRigidBodyDesc{1.0f}, *this));
    ReplaceTemplateCollision();
}

// Each key names the field it fills, and a key the file lacks leaves the parent's value in place.
void MineClass::ReadStatus(const KedoFile& file) {
    // A mine reads the hull, shield and ammunition limits only: impact and boost keep the parent's.
    StatusDesc& s = statusDesc;
    struct Key {
        const char* name;
        float* value;
    };
    const Key keys[] = {
        {"maxHull", &s.maxHull},
        {"maxShield", &s.maxShield},
        {"addShield", &s.shieldRate},
        {"minAmmoPrimary", &s.minAmmo[0]},
        {"maxAmmoPrimary", &s.maxAmmo[0]},
        {"addAmmoPrimary", &s.ammoRate[0]},
        {"minAmmoSecondary", &s.minAmmo[1]},
        {"maxAmmoSecondary", &s.maxAmmo[1]},
        {"addAmmoSecondary", &s.ammoRate[1]},
        {"minAmmoSpecial", &s.minAmmo[2]},
        {"maxAmmoSpecial", &s.maxAmmo[2]},
        {"addAmmoSpecial", &s.ammoRate[2]},
    };
    for (const Key& key : keys) file.ReadSectionToken("[Status]", key.name, " = %f", key.value);
    // Mines start with full ammunition, whatever start amounts the parent had. This follows the
    // loop above so that it sees the maxima just read.
    for (int i = 0; i < StatusData::kAmmoKinds; ++i) s.startAmmo[i] = s.maxAmmo[i];
}

// Replaces the template's collision with a sphere sized from the model, or from the class's
// collision size where that is above 0. It does not check the mesh, so the caller has to.
void MineClass::ReplaceTemplateCollision() {
    GameObject* object = GetMesh();
    const KedoVector4& dims = object->GetDimensions();
    KedoVector3 half(dims.x, dims.y, dims.z);
    // Taken before the overrides: dimensions 1, 2, 2 give a radius of 3, and a size given for one
    // axis changes that half extent but not the radius. Only size.w replaces it.
    float radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    const KedoVector4& size = GetCollisionSize();
    if (size.x > 0.0f) half.x = size.x;
    if (size.y > 0.0f) half.y = size.y;
    if (size.z > 0.0f) half.z = size.z;
    if (size.w > 0.0f) radius = size.w;
    KedoSphere sphere;
    sphere.position = KedoVector4(GetCollisionPos(), 1.0f);
    sphere.size = half;
    sphere.radius = radius;
    auto* shape = new (false) KedoSphereCollision(object);
    shape->SetName("sphere");
    shape->SetSphere(sphere);
    object->AttachCollision(shape);
    shape->Release();
}

GameObjectClass* MineClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new MineClass(name, *this, file);
}
