/*
 * Builds explosion classes from a parent and a class file, and gives their template its shape and
 * behaviour. The file constructor first takes the parent's sound, emitters and values, then lets
 * the file's "[Physics]" keys replace or extend them, and makes the template body last, when the
 * values are in place. Sound and emitters are shared through holds that the destructor drops,
 * while the light belongs to the class alone.
 */
#include "game/weapons/explosions/ExplosionClass.h"

#include "engine/core/KedoFile.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/destruction/StockExplosion.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/weapons/explosions/ExplosionPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <cstdio>
#include <cstring>

KEDO_TYPE_DEFINE(ExplosionClass);

ExplosionClass gExplosion("explosion");

namespace {

constexpr const char* kPhysics = "[Physics]";
constexpr int kCategoryExplosion = 8;

// A quoted text value: 1 with the text, 0 for a key whose quotes hold nothing, -1 when absent.
int ReadText(const KedoFile& file, const char* key, char (&text)[128]) {
    // Emptied first because ReadEmitters looks at text[0] even after a return of 0, when nothing
    // was read into it.
    text[0] = '\0';
    if (file.ReadSectionToken(kPhysics, key, " = \"%127[^\"]\"", text) > 0) return 1;
    // The scan set needs at least one character, so a value of "" fails the read above. Reading
    // two raw characters then tells an empty pair of quotes (0) from a missing key (-1).
    char raw[3] = "";
    if (file.ReadSectionToken(kPhysics, key, " = %2s", raw) > 0 && std::strcmp(raw, "\"\"") == 0) return 0;
    return -1;
}

} // namespace

void ExplosionClass::ScorchOf(const GameObjectClass* explosion, float& size, int& scorch) {
    const auto* cls = KedoCast<ExplosionClass>(explosion);
    if (!cls) return;
    const ExplosionValues& v = cls->GetValues();
    size = 0.5f * (v.radius.start + v.radius.end) * 0.2f;
    scorch = cls->GetScorch();
}

namespace {

void ReadRange(const KedoFile& file, const char* key, ExplosionRange& range) {
    // With a single number in the file only start changes, and end keeps the parent's value.
    file.ReadSectionToken(kPhysics, key, " = %f %f", &range.start, &range.end);
}

} // namespace

ExplosionClass::ExplosionClass(const char* label) : GameObjectClass(label) {
    SetCategory(kCategoryExplosion);
    SetBehaviourSwitches(0, 0, 1, GetMovablePhysics());
    SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_IMPORTANT);
}

ExplosionClass::ExplosionClass(const char* name, const ExplosionClass& parent, const KedoFile& file)
    : GameObjectClass(name, parent, file) {
    mStartSound = Hold(parent.mStartSound);
    // The parent's emitters fill the slots from the front without gaps, so mEmitterCount is also
    // the index of the next free slot for ReadEmitters.
    for (int i = 0; i < kMaxEmitters; ++i)
        if ((mEmitters[i] = Hold(parent.mEmitters[i]))) ++mEmitterCount;
    mValues = parent.mValues;
    mScorch = parent.mScorch;

    char text[128];
    const int sound = ReadText(file, "startSound", text);
    // An absent key (-1) keeps the parent's sound, a name replaces it, and empty quotes drop it
    // without loading another.
    if (sound >= 0) {
        Drop(mStartSound);
        if (sound > 0) mStartSound = SoundEngine::GetSound(text, false, true);
    }
    ReadEmitters(file);
    ReadLight(file);
    ReadValues(file);
    MakeTemplateBody();
}

ExplosionClass::~ExplosionClass() {
    Drop(mStartSound);
    for (ParticleEmitterDesc*& emitter : mEmitters) Drop(emitter);
    delete mLight;
}

void ExplosionClass::ReadEmitters(const KedoFile& file) {
    for (int i = 0; i < kMaxEmitters; ++i) {
        char key[32];
        if (i == 0)
            std::snprintf(key, sizeof key, "explosionEmitterFile");
        else
            std::snprintf(key, sizeof key, "explosionEmitterFile%d", i);
        char text[128];
        if (ReadText(file, key, text) < 0) continue;
        // A file's emitters follow the parent's; all eight slots taken, the rest are not read.
        if (mEmitterCount >= kMaxEmitters) {
            std::printf("%s: no room for %s\n", GetName() ? GetName() : "explosion", key);
            continue;
        }
        Drop(mEmitters[mEmitterCount]);
        // Empty quotes or a null result leave the count alone, so the next key uses this same
        // slot; the parent's emitters stay either way.
        mEmitters[mEmitterCount] = text[0] ? ParticleEmitterDesc::Get(text) : nullptr;
        if (mEmitters[mEmitterCount]) ++mEmitterCount;
    }
}

void ExplosionClass::ReadLight(const KedoFile& file) {
    float range = 10.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const bool hasRange = file.ReadSectionToken(kPhysics, "lightRange", " = %f", &range) > 0;
    const bool hasColour = file.ReadSectionToken(kPhysics, "lightColor", " = %f %f %f %f", &colour[0],
                                                 &colour[1], &colour[2], &colour[3]) > 0;
    // Either key is enough to make a light; the other then keeps its default, a range of 10 or
    // white.
    if (!hasRange && !hasColour) return;
    if (!mLight) mLight = new KedoLightDescriptor{};
    *mLight = KedoLightDescriptor{};
    mLight->type = 1;
    mLight->range = range;
    mLight->firstAngle = 6.283f;
    mLight->secondAngle = 6.283f;
    for (int i = 0; i < 4; ++i) mLight->color[i] = colour[i];
    mLight->constantAttenuation = 1.0f;
    mLight->linearAttenuation = 0.0f;
    // With constant 1 and linear 0 the light falls to 1 / (1 + 9), a tenth, at its full range. For
    // range 10 the factor is 0.09, and 0.09 * 100 = 9.
    mLight->quadraticAttenuation = 9.0f / (range * range);
}

void ExplosionClass::ReadValues(const KedoFile& file) {
    ExplosionValues& v = mValues;
    file.ReadSectionToken(kPhysics, "lifeSpan", " = %f", &v.lifeSpan);
    ReadRange(file, "effectRadius", v.radius);
    ReadRange(file, "damageCenter", v.damageCenter);
    ReadRange(file, "damageEdge", v.damageEdge);
    ReadRange(file, "pushCenter", v.pushCenter);
    ReadRange(file, "pushEdge", v.pushEdge);
    ReadRange(file, "shakeCenter", v.shakeCenter);
    ReadRange(file, "shakeEdge", v.shakeEdge);
    file.ReadSectionToken(kPhysics, "friendScale", " = %f", &v.friendScale);
    // Every file decides the scorch flag anew: only "noScorch" 1 in this very file turns it off.
    int noScorch = 0;
    file.ReadSectionToken(kPhysics, "noScorch", " = %d", &noScorch);
    mScorch = noScorch == 1 ? 0 : 1;
    file.ReadSectionToken(kPhysics, "camShakeStrength", " = %f", &v.camShakeStrength);
    file.ReadSectionToken(kPhysics, "camShakeTime", " = %f", &v.camShakeTime);
    file.ReadSectionToken(kPhysics, "camShakeFadeTime", " = %f", &v.camShakeFadeTime);
    file.ReadSectionToken(kPhysics, "camShakeRadius", " = %f", &v.camShakeRadius);
    file.ReadSectionToken(kPhysics, "blurRadius", " = %f", &v.blurRadius);
    file.ReadSectionToken(kPhysics, "blurTime", " = %f", &v.blurTime);
}

void ExplosionClass::MakeTemplateBody() {
    GameObject* object = GetMesh();
    // Without a mesh there is no template object to carry a shape or physics.
    if (!object) return;
    // A box of the template's dimensions at its placement, in place of the generic shape.
    ReplaceTemplateShape(KedoMatrix(object->GetRotation(), object->GetPosition()));
    ReplaceTemplatePhysics(new (true) ExplosionPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* ExplosionClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new ExplosionClass(name, *this, file);
}

const char* ExplosionClass::DefaultExplosionName(float size) {
    return StockExplosionName(size);
}

GameObjectClass* ExplosionClass::GetDefaultExplosion(float size) {
    return ClassLoader::GetLoader()->FindItem(DefaultExplosionName(size));
}
