/*
 * Turns a class file into a factory for game objects. Constructing a class copies the parent's
 * settings, lets the file's keys override them, loads the meshes, sounds, emitters and animations
 * they name, and ends by assembling one template object with physics and a collision shape. Build
 * then duplicates that template for each new object, or hands out the template itself for a
 * one-object class, and enters the result in the physics, visual and simulation worlds. Shared
 * resources are reference counted throughout, so replacing an inherited one means dropping it
 * first. The load order matters, because later steps read names, scales and switches that earlier
 * ones set.
 */
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/ai/AiData.h"
#include "game/app/GameWorlds.h"
#include "game/app/KedoPredict.h"
#include "game/environment/particles/FlareObject.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/CollisionGeometry.h"
#include "game/objects/model/CollisionGeometryCache.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "host/os/OS.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

KEDO_TYPE_DEFINE(GameObjectClass);

KedoAllocator* gocAlloc = nullptr;

namespace {

// "<prefix><i>" for a numbered key of a class file, as "%s%d" would print it: a class reader asks
// for a few hundred of them, and printing through a format costs more than the lookup itself.
void NumberedKey(char (&key)[32], const char* prefix, int i) {
    // Twelve bytes are kept back for the longest int, "-2147483648" with 11 characters, and the
    // terminator, so a prefix is cut at 20 characters. "noLoad" and 7 give "noLoad7".
    const size_t length = std::min(std::strlen(prefix), sizeof key - 12);
    std::memcpy(key, prefix, length);
    // to_chars writes no terminator, so its range ends one byte early to leave room for the one
    // added after it.
    const std::to_chars_result end = std::to_chars(key + length, key + sizeof key - 1, i);
    *end.ptr = '\0';
}

constexpr const char* kClassSection = "[GameObjectClass]";
constexpr const char* kPhysicsSection = "[Physics]";
constexpr const char* kEffectsSection = "[Effects]";
constexpr const char* kAnimationsSection = "[Animations]";

// Every quoted text is read with a width one below its field, so an overlong value is cut at the
// field's length instead of running past it; what follows a cut value on that line is not read.
#define KEDO_TEXT(width) "\"%" #width "[^\"]\""

// Ties a key of the class section to one bit of the object flags. A nonzero value sets the bit,
// zero clears it, and an absent key leaves it as inherited or as "objectFlags" set it.
struct FlagKey {
    const char* key;
    unsigned int bit;
};
constexpr FlagKey kFlagKeys[] = {
    {"flagNoRadar", OBJECT_FLAG_NORADAR},
    {"flagInvisible", OBJECT_FLAG_INVISIBLE},
    {"flagStrafeTarget", OBJECT_FLAG_STRAFETARGET},
    {"flagIgnoreObstacle", OBJECT_FLAG_IGNOREOBSTACLE},
    {"flagNoReticle", OBJECT_FLAG_NORETICLE},
    {"flagFlyerControls", OBJECT_FLAG_FLYERCONTROLS},
    {"flagStatic", OBJECT_FLAG_STATIC},
    {"flagRescuer", OBJECT_FLAG_RESCUER},
    {"flagImportant", OBJECT_FLAG_IMPORTANT},
    {"flagOnlyOne", OBJECT_FLAG_ONLYONE},
    {"flagDirectControls", OBJECT_FLAG_DIRECTCONTROLS},
    {"flagCastShadow", OBJECT_FLAG_CAST_SHADOW},
    {"flagApplyLeveling", OBJECT_FLAG_APPLYLEVELING},
    {"flagCastStaticShadow", OBJECT_FLAG_CAST_STATIC_SHADOW},
    {"flagReceiveStaticShadow", OBJECT_FLAG_RCV_STATIC_SHADOW},
    {"flagReceiveDynamicShadow", OBJECT_FLAG_RCV_DYNAMIC_SHADOW},
    {"flagNoTargetBox", OBJECT_FLAG_NOTARGETBOX},
    {"flagOrganic", OBJECT_FLAG_ORGANIC},
    {"flagReceiveTerrainLight", OBJECT_FLAG_RCV_TERRAIN_LIGHT},
    {"flagReceiveTerrainShadow", OBJECT_FLAG_RCV_TERRAIN_SHADOW},
    {"flagWaitForTurret", OBJECT_FLAG_WAITFORTURRET},
};
// Stops the build when a row is added or lost without this count being changed too.
static_assert(sizeof kFlagKeys / sizeof kFlagKeys[0] == 21);

// Gives null when there is no visual world, so callers have to cope with a class that has no mesh.
// The caller owns the reference it gets back and must release it. The scale may be negative, as
// GetMeshScale returns it for a height to fit.
KedoEntity* UseMesh(const char* name, float scale) {
    return gameVisWorld ? gameVisWorld->UseMeshItem(name, nullptr, scale, true) : nullptr;
}

// A colour value of a class file as a byte: held to 0..255, and 0 for a value that is not a number.
uint8_t ColourByte(float value) {
    // The negated test also catches NaN, which a plain "value <= 0" would let through to the int
    // conversion, where the result is undefined. Fractions are cut off, so 254.9 gives 254, and
    // 300 gives 255.
    if (!(value > 0.0f)) return 0;
    return value < 255.0f ? uint8_t(int(value)) : uint8_t(255);
}

} // namespace

namespace {
// Looked up at each allocation, so classes made after gocAlloc is repointed come from the new
// allocator, while those made earlier stay where they are.
KedoAllocator* ClassAllocator() {
    return gocAlloc ? gocAlloc : KedoAllocator::GetGenericAllocator();
}
} // namespace

// Being noexcept, a null result makes the whole new-expression yield null without running the
// constructor. CreateInstance can therefore return null.
void* GameObjectClass::operator new(std::size_t size) noexcept {
    return AllocateFrom(ClassAllocator(), size);
}

// Runs only when a constructor did not complete; the block goes back to the allocator that gave it.
// Kept out of line: inlined into a new-expression of this file, the compiler would pair it with this
// class's operator new and warn of a mismatch.
[[gnu::noinline]] void GameObjectClass::operator delete(void* block) noexcept {
    KedoRef::operator delete(block);
}

// The label "gameobject" registers as "_gameobject", and a null label as "_" alone. No template is
// made here, so Build on a prototype returns null; a prototype serves as the parent whose settings
// file classes copy.
GameObjectClass::GameObjectClass(const char* label) {
    char name[kLabelSize + 2];
    std::snprintf(name, sizeof name, "_%s", label ? label : "");
    SetName(name);
    // Prototypes are static: the loader's reference is their only one and is never dropped.
    ClassLoader::GetLoader()->Register(this);
}

// The parent is kept as a plain pointer without a reference, so it must outlive this class. Its
// values are copied before any key is read, since a missing key means "keep what is there".
// LoadAnimations needs the geometry name from LoadGeometry, and MakeTemplate comes last because it
// uses the mesh, flags, switches and collision keys together.
GameObjectClass::GameObjectClass(const char* name, const GameObjectClass& parent, const KedoFile& file)
    : mFromFile(true), mParent(&parent) {
    SetName(name);
    ClassLoader::GetLoader()->Register(this);
    CopyFromParent(parent);
    LoadGeometry(file);
    ReadGenericKeys(name, file);
    ReadEffects(file);
    ReadFlares(file);
    LoadAnimations(file);
    MakeTemplate();
}

// Each shared resource gets a reference of its own here, which the destructor or a later override
// gives back; a pointer copied without Hold would be released once too often. The template,
// animations, damage states and point value are not copied: they are made or read anew for each
// class.
void GameObjectClass::CopyFromParent(const GameObjectClass& p) {
    mCategory = p.mCategory;
    mGeometryName = p.mGeometryName;
    mGeometryScale = p.mGeometryScale;
    mGeometryHeight = p.mGeometryHeight;
    Hold(mMeshEntity = p.mMeshEntity);
    mSpare = p.mSpare;
    mFarDistance = p.mFarDistance;
    mSpriteValue = p.mSpriteValue;
    Hold(mSprite = p.mSprite);
    mLowDetailValue = p.mLowDetailValue;
    Hold(mLowDetailEntity = p.mLowDetailEntity);
    mCollisionName = p.mCollisionName;
    Hold(mCollisionGeometry = p.mCollisionGeometry);
    mObjectFlags = p.mObjectFlags;
    mTargetPriority = p.mTargetPriority;
    mCollisionPos = p.mCollisionPos;
    mCollisionSize = p.mCollisionSize;
    mCollisionGenerator = p.mCollisionGenerator;
    mCollisionRecipient = p.mCollisionRecipient;
    mApplyDynamics = p.mApplyDynamics;
    mMovablePhysics = p.mMovablePhysics;
    mEffectCount = p.mEffectCount;
    mEffectsAtBuild = p.mEffectsAtBuild;
    for (int i = 0; i < kMaxEffects; ++i) {
        mEffectNodes[i] = p.mEffectNodes[i];
        Hold(mEffectEmitters[i] = p.mEffectEmitters[i]);
        mEffectValuesA[i] = p.mEffectValuesA[i];
        mEffectValuesB[i] = p.mEffectValuesB[i];
    }
    mFlareCount = p.mFlareCount;
    for (int i = 0; i < kMaxFlares; ++i) {
        mFlareNodes[i] = p.mFlareNodes[i];
        mFlareColours[i] = p.mFlareColours[i];
        mFlareSizes[i] = p.mFlareSizes[i];
        mFlareRanges[i] = p.mFlareRanges[i];
    }
    Hold(mBaseSound = p.mBaseSound);
}

// Runs after CopyFromParent, so every key read here is an override. The point value is the
// exception: it restarts at 1 rather than at the parent's value.
void GameObjectClass::ReadGenericKeys(const char* name, const KedoFile& file) {
    char text[kFileNameSize + 8] = "";
    if (file.ReadSectionToken(kClassSection, "collisionName", " = " KEDO_TEXT(127), text) > 0) {
        // The collision file is the named one with the extension ".col".
        if (char* dot = std::strrchr(text, '.')) *dot = '\0';
        std::strcat(text, ".col");
        mCollisionName = CalcStrCRC(text, 0);
        // MakeTemplate loads collision geometry only when none is held, so the inherited one has
        // to go for the newly named file to be used.
        if (mCollisionName != 0) Drop(mCollisionGeometry);
    }
    mPointValue = 1;
    file.ReadSectionToken(kClassSection, "pointValue", " = %d", &mPointValue);
    int value = 0;
    // The whole mask is replaced first and the single flag keys are applied on top, so a flag key
    // wins over the same bit in "objectFlags".
    if (file.ReadSectionToken(kClassSection, "objectFlags", " = %d", &value) > 0)
        mObjectFlags = unsigned(value);
    for (const FlagKey& flag : kFlagKeys) {
        // Skipping here matters because value still holds the number of the key read before.
        if (file.ReadSectionToken(kClassSection, flag.key, " = %d", &value) <= 0) continue;
        if (value != 0)
            mObjectFlags |= flag.bit;
        else
            mObjectFlags &= ~flag.bit;
    }
    file.ReadSectionToken(kClassSection, "targetPriority", " = %f", &mTargetPriority);
    file.ReadSectionToken(kPhysicsSection, "collisionPos", " = %f %f %f", &mCollisionPos.x, &mCollisionPos.y,
                          &mCollisionPos.z);
    file.ReadSectionToken(kPhysicsSection, "collisionSize", " = %f %f %f %f", &mCollisionSize.x,
                          &mCollisionSize.y, &mCollisionSize.z, &mCollisionSize.w);
    file.ReadSectionToken(kPhysicsSection, "collisionGenerator", " = %d", &mCollisionGenerator);
    file.ReadSectionToken(kPhysicsSection, "collisionRecipient", " = %d", &mCollisionRecipient);
    file.ReadSectionToken(kPhysicsSection, "applyDynamics", " = %d", &mApplyDynamics);
    file.ReadSectionToken(kPhysicsSection, "movablePhysics", " = %d", &mMovablePhysics);

    // The new sound class is built with the inherited one as its parent, so the reference taken in
    // CopyFromParent is given up only after the constructor has finished with it.
    SoundClass* inherited = mBaseSound;
    mBaseSound = new SoundClass(name, inherited, "baseSound", file);
    if (inherited) inherited->Release();
}

// Keys count from 1 and slots from 0, so "effectObj3" fills slot 2. A number absent from the file
// leaves its slot as inherited.
void GameObjectClass::ReadEffects(const KedoFile& file) {
    for (int i = 1; i <= kMaxEffects; ++i) {
        char key[32];
        NumberedKey(key, "effectObj", i);
        char node[kNodeNameSize] = "";
        char emitter[kEmitterNameSize] = "";
        float a = 0.0f, b = 0.0f;
        if (file.ReadSectionToken(kEffectsSection, key, " = " KEDO_TEXT(31) " " KEDO_TEXT(63) " %f %f", node,
                                  emitter, &a, &b) <= 0)
            continue;
        // This is the highest number read, not a tally: a file with only "effectObj1" and
        // "effectObj4" ends with 4, and Build skips slots without a node or emitter. Once a file
        // names an effect, its own last number replaces the inherited count.
        mEffectCount = i;
        mEffectNodes[i - 1] = CalcStrCRC(node, 0);
        mEffectValuesA[i - 1] = a;
        mEffectValuesB[i - 1] = b;
        Drop(mEffectEmitters[i - 1]);
        mEffectEmitters[i - 1] = ParticleEmitterDesc::Get(emitter);
    }
}

// Numbered like the effects. Only the node name is required: a colour left out is white, whatever
// the parent had, while a missing size or range keeps the inherited value of that slot.
void GameObjectClass::ReadFlares(const KedoFile& file) {
    for (int i = 1; i <= kMaxFlares; ++i) {
        char key[32];
        NumberedKey(key, "flareObj", i);
        char node[kNodeNameSize] = "";
        float r = 255.0f, g = 255.0f, b = 255.0f;
        float size = mFlareSizes[i - 1], range = mFlareRanges[i - 1];
        if (file.ReadSectionToken(kEffectsSection, key, " = " KEDO_TEXT(31) " %f %f %f %f %f", node, &r, &g,
                                  &b, &size, &range) <= 0)
            continue;
        mFlareCount = i;
        mFlareNodes[i - 1] = CalcStrCRC(node, 0);
        mFlareColours[i - 1] = KedoColor(ColourByte(r), ColourByte(g), ColourByte(b), 255);
        mFlareSizes[i - 1] = size;
        mFlareRanges[i - 1] = range;
    }
}

// "noLoad" keys start at 0, unlike the other numbered keys. Gaps are allowed, as the names found
// are packed together: "noLoad0" and "noLoad5" give two entries. The geometry name must be set by
// now, because the animation file's name is derived from it.
void GameObjectClass::LoadAnimations(const KedoFile& file) {
    if (mGeometryName == 0) return;
    unsigned int excluded[kMaxNoLoad];
    int count = 0;
    for (int i = 0; i < kMaxNoLoad; ++i) {
        char key[32];
        NumberedKey(key, "noLoad", i);
        char name[kFileNameSize] = "";
        if (file.ReadSectionToken(kAnimationsSection, key, " = " KEDO_TEXT(127), name) > 0)
            excluded[count++] = CalcLowerCRC(name, 0);
    }
    if (const char* mesh = InvertCRC(mGeometryName))
        mAnimations.LoadAnimations(AnimationFileName(mesh).c_str(), false, count, excluded);
}

// Only a three-letter extension is looked at, in any case: "Tank.MSH" becomes "Tank.anm", while
// "tank.mesh" or a name without a dot comes back unchanged. Null gives an empty string.
std::string GameObjectClass::AnimationFileName(const char* geometry) {
    std::string name(geometry ? geometry : "");
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.size() - dot == 4) {
        std::string ext = name.substr(dot);
        // tolower is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".msh" || ext == ".gcm") name.replace(dot, 4, ".anm");
    }
    return name;
}

// Leaves the class holding one reference on the template, while physics and shape are released
// here once attached. The collision geometry is fetched after the object exists, because its load
// information points at the template.
void GameObjectClass::MakeTemplate() {
    mTemplate = new (true) GameObject(mMeshEntity);
    mTemplate->SetCategory(mCategory);
    mTemplate->SetObjectFlags(mObjectFlags);

    const KedoRigidBodyDesc desc{1.0f};
    auto* physics = new (true) Physics(mTemplate, desc, *this);
    physics->SetCollisionSwitches(mCollisionGenerator != 0, mCollisionRecipient != 0, mApplyDynamics != 0,
                                  mMovablePhysics != 0);
    mTemplate->AttachTransform(physics);
    physics->Release();

    if (mCollisionName != 0 && !mCollisionGeometry) {
        CollisionGeometryInfo info{mGeometryScale, mTemplate};
        mCollisionGeometry = CollisionGeometryCache::Get()->UseItem(InvertCRC(mCollisionName), &info);
        // A file that could not be read has been reported; the class goes without its polygons.
        if (mCollisionGeometry && !mCollisionGeometry->Loaded()) Drop(mCollisionGeometry);
    }

    // The shape: the mesh's box unless the class gives sizes, centred on the collision position
    // with its height kept so that the box neither floats above nor sinks below the origin.
    const KedoVector4& dims = mTemplate->GetDimensions();
    KedoVector3 half(dims.x, dims.y, dims.z);
    // Taken from the mesh's dimensions before the class's sizes replace them. Dimensions 2, 3, 6
    // give 7, and that stays the radius unless the fourth size is positive, even when the first
    // three are overridden.
    float radius = std::sqrt(DotProduct(half, half));
    if (mCollisionSize.x > 0.0f) half.x = mCollisionSize.x;
    if (mCollisionSize.y > 0.0f) half.y = mCollisionSize.y;
    if (mCollisionSize.z > 0.0f) half.z = mCollisionSize.z;
    if (mCollisionSize.w > 0.0f) radius = mCollisionSize.w;
    KedoVector3 centre = mCollisionPos;
    // With a half height of 2, a centre at 5 would put the box at 3 to 7, so it moves to 2 and the
    // bottom rests at 0. A centre at -5 moves to -2, with the top at 0. A centre at 1 spans -1 to
    // 3 and is kept.
    if (centre.y + half.y < 0.0f)
        centre.y = -half.y;
    else if (centre.y - half.y > 0.0f)
        centre.y = half.y;
    KedoSphere sphere;
    sphere = KedoMatrix(mTemplate->GetRotation(), mTemplate->GetPosition());
    // Set after the matrix assignment, so that the computed centre takes the place of the
    // template's own position.
    sphere.position = KedoVector4(centre, 1.0f);
    sphere.size = half;
    sphere.radius = radius;

    KedoSphereCollision* shape;
    if (mCollisionGeometry) {
        auto* poly = new (false) KedoPolyCollision(mTemplate);
        poly->SetName("mesh");
        poly->AttachSoup(mCollisionGeometry);
        shape = poly;
    } else {
        shape = new (false) KedoSphereCollision(mTemplate);
        shape->SetName("sphere");
    }
    shape->SetSphere(sphere);
    mTemplate->AttachCollision(shape);
    shape->Release();
}

// Consumes the caller's reference on both paths, so the caller must not release the physics
// afterwards, even when there is no template.
void GameObjectClass::ReplaceTemplatePhysics(Physics* physics) {
    if (!mTemplate) {
        physics->Release();
        return;
    }
    // The motion has to be read before AttachTransform puts the new body in the old one's place.
    if (KedoTransform* old = mTemplate->GetTransform()) {
        physics->SetVelocity(old->GetVelocity());
        physics->SetOmega(old->GetOmega());
    }
    physics->SetCollisionSwitches(mCollisionGenerator != 0, mCollisionRecipient != 0, mApplyDynamics != 0,
                                  mMovablePhysics != 0);
    mTemplate->AttachTransform(physics);
    physics->Release();
}

// Uses the mesh's dimensions alone: the class's collision position and sizes play no part, and the
// frame decides where the box sits.
void GameObjectClass::ReplaceTemplateShape(const KedoMatrix& frame) {
    if (!mTemplate) return;
    const KedoVector4& dims = mTemplate->GetDimensions();
    const KedoVector3 half(dims.x, dims.y, dims.z);
    KedoSphere sphere;
    sphere = frame;
    sphere.size = half;
    sphere.radius = std::sqrt(DotProduct(half, half));
    auto* shape = new (false) KedoSphereCollision(mTemplate);
    shape->SetName("sphere");
    shape->SetSphere(sphere);
    mTemplate->AttachCollision(shape);
    shape->Release();
}

// The far-model distances restart at -1 instead of keeping the parent's. A class with neither its
// own nor an inherited geometry name stops early, and then its damage states are not read either.
void GameObjectClass::LoadGeometry(const KedoFile& file) {
    mFarDistance = -1.0f;
    char mesh[kFileNameSize] = "";
    if (file.ReadSectionToken(kClassSection, "geometryName", " = " KEDO_TEXT(127) " %f", mesh,
                              &mFarDistance) > 0)
        mGeometryName = CalcStrCRC(mesh, 0);
    if (mGeometryName == 0) return;
    // A file that names no geometry still reloads the inherited one, with the name recovered from
    // its CRC, because its own scale or height may differ from the parent's.
    if (!mesh[0])
        std::snprintf(mesh, sizeof mesh, "%s", InvertCRC(mGeometryName) ? InvertCRC(mGeometryName) : "");

    file.ReadSectionToken(kClassSection, "geometryScale", " = %f", &mGeometryScale);
    file.ReadSectionToken(kClassSection, "geometryHeight", " = %f", &mGeometryHeight);
    // Must follow both reads. With "geometryHeight" 3 the result is -3 whatever the scale is; with
    // height 0 it is the scale itself.
    const float meshScale = GetMeshScale();
    Drop(mMeshEntity);
    mMeshEntity = UseMesh(mesh, meshScale);

    mSpriteValue = -1.0f;
    char texture[kFileNameSize] = "";
    float width = 2.0f, height = -1.0f;
    if (file.ReadSectionToken(kClassSection, "geometryTexture", " = " KEDO_TEXT(127) " %f %f %f", texture,
                              &width, &mSpriteValue, &height) > 0) {
        // A sprite needs a distance to take over at, so 1 is used when the geometry line gave
        // none.
        if (mFarDistance < 0.0f) mFarDistance = 1.0f;
        Drop(mSprite);
        mSprite = KedoSpriteCache::GetCache(KedoCamera::mVideo, texture, width * mGeometryScale,
                                            height * mGeometryScale);
    }

    mLowDetailValue = -1.0f;
    char lod[kFileNameSize] = "";
    if (file.ReadSectionToken(kClassSection, "geometryLOD", " = " KEDO_TEXT(127) " %f", lod,
                              &mLowDetailValue) > 0) {
        Drop(mLowDetailEntity);
        mLowDetailEntity = UseMesh(lod, meshScale);
        // The objects of this class that took the old model's answer in cannot be found from here.
        KedoObject::AllKindsChanged();
        // Gives the far model's first child the placement that the main model's first child has
        // within its own entity, so the two coincide when one replaces the other. Either may be
        // null without a visual world.
        KedoObject* lowChild = mLowDetailEntity ? mLowDetailEntity->GetChild() : nullptr;
        KedoObject* mainChild = mMeshEntity ? mMeshEntity->GetChild() : nullptr;
        if (lowChild && mainChild) lowChild->SetObjectMatrix(mainChild->GetWorldMatrix(mMeshEntity));
    }
    // With nothing to show in place of the mesh, a distance from the file is cancelled.
    if (!mLowDetailEntity && !mSprite) mFarDistance = -1.0f;

    LoadDamageStates(file);
}

void GameObjectClass::LoadDamageStates(const KedoFile& file) {
    char modelName[kEmitterNameSize] = "";
    if (file.ReadSectionToken(kPhysicsSection, "damageModel", " = " KEDO_TEXT(63), modelName) <= 0) return;
    // Loaded at the main mesh's scale so that its parts fit where they are swapped in. The entity
    // is needed only during this read: each state takes its own reference on the geometry before
    // the model is released.
    KedoEntity* model = UseMesh(modelName, GetMeshScale());
    if (!model) return;
    for (int i = 1; i <= kMaxDamageStates; ++i) {
        char key[32];
        NumberedKey(key, "damageState", i);
        float percent = 0.0f;
        char node[kEmitterNameSize] = "";
        char emitter[kEmitterNameSize] = "";
        if (file.ReadSectionToken(kPhysicsSection, key, " = %f " KEDO_TEXT(63) " " KEDO_TEXT(63), &percent,
                                  node, emitter) <= 0)
            continue;
        const unsigned int nodeCrc = CalcStrCRC(node, 0);
        auto* damaged = static_cast<KedoObject*>(model->Find(nodeCrc));
        KedoGeometry* geometry = damaged ? damaged->GetGeometry() : nullptr;
        if (!geometry) continue;
        auto* state = new DamageState;
        // The file gives percent and the states are compared as fractions, so 50 becomes 0.5.
        state->fraction = percent * 0.01f;
        state->node = nodeCrc;
        state->geometry = geometry;
        geometry->AddRef();
        state->emitter = emitter[0] ? ParticleEmitterDesc::Get(emitter) : nullptr;
        mDamageStates.Append(state);
    }
    model->Release();
}

// Called on the parent: this object becomes the parent of the new class. It is virtual so that a
// kind can create its own type.
GameObjectClass* GameObjectClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new GameObjectClass(name, *this, file);
}

void GameObjectClass::LoadDestructionData(const KedoFile& file, DestructionData* data, float size) {
    if (data) data->Load(file, size);
}

GameObjectClass* GameObjectClass::Find(const char* name) {
    return ClassLoader::GetLoader()->FindItem(name);
}

KedoSkeleton* GameObjectClass::LoadClassSkeleton() const {
    const char* mesh = GetGeometryName() ? InvertCRC(GetGeometryName()) : nullptr;
    if (!mesh) return nullptr;
    const std::string name = AnimationFileName(mesh);
    // A mesh without a skeleton file beside it has no skeleton; one that cannot be read says so.
    KedoFile file(name.c_str(), "rb");
    if (file.GetEntry() < 0) return nullptr;
    auto* skeleton = new (false) KedoSkeleton(file, name.c_str());
    // The effectors' link lengths were written for the mesh at scale 1; the bend factor has no unit.
    const float scale = GetGeometryScale();
    for (int i = 0; i < skeleton->GetEffectorCount(); ++i) {
        KedoSkeletonEndEffectorNode& e = skeleton->GetEffector(i);
        e.offset.x *= scale;
        e.offset.y *= scale;
    }
    if (GameObject* object = GetMesh()) skeleton->AttachObject(object);
    return skeleton;
}

void GameObjectClass::EquipUnit(GameObject* object, const StatusDesc& status,
                                const DestructionData* destruction) {
    // The object keeps the data once it is attached, so the creating reference is released here,
    // and likewise for the destruction copy. The class's own destruction data is cloned rather
    // than shared between objects.
    auto* data = new (true) StatusData(status, object);
    object->AttachUserData(data);
    data->Release();
    if (destruction) {
        if (KedoUserData* copy = const_cast<DestructionData*>(destruction)->CreateClone(object, false)) {
            object->AttachUserData(copy);
            copy->Release();
        }
    }
    // Target points are numbered from 1; the first number the mesh lacks ends the list.
    Rv_AiData* ai = gGetAiData(object);
    object->aiData = ai;
    for (int n = 1; ai; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "hp_target_%d", n);
        auto* point = static_cast<KedoObject*>(object->Find(CalcLowerCRC(name, 0)));
        // A refused point ends the list as a missing one does. With "hp_target_1" and
        // "hp_target_3" but no 2, only the first is added.
        if (!point || !ai->AddTargetPoint(point)) break;
    }
}

void GameObjectClass::ReadPhysicsSound(const KedoFile& file, const char* key, Sound*& sound) {
    char name[kFileNameSize] = "";
    // An empty quoted name converts nothing and keeps the sound held so far.
    if (file.ReadSectionToken(kPhysicsSection, key, " = \"%127[^\"]\"", name) <= 0) return;
    Drop(sound);
    sound = SoundEngine::GetSound(name, false, true);
}

// Can return null, either for a class without a template or when no copy could be made, so callers
// must check. Otherwise the caller owns one reference.
GameObject* GameObjectClass::Build(const GameObjectDescriptor& desc) const {
    if (!mTemplate) return nullptr;
    // The descriptor is applied to the template itself, before duplication, so the copy starts out
    // with it. The template keeps these values until the next Build overwrites them.
    mTemplate->Init(desc);
    GameObject* object;
    const bool onlyOne = (mObjectFlags & OBJECT_FLAG_ONLYONE) != 0;
    if (onlyOne) {
        object = mTemplate;
        object->AddRef();
    } else {
        object = static_cast<GameObject*>(mTemplate->Duplicate(true));
        // The object heap can run out (a world of many thousand objects): the object is left out
        // and the world goes on without it.
        if (!object) {
            host::os::Report("Class %s: no memory to make another object; one is left out\n",
                             GetName() ? GetName() : "?");
            return nullptr;
        }
    }
    if (Physics* physics = object->GetPhysics()) {
        physics->SetOwnerObject(object);
        physics->SetOwnerSeq(desc.ownerSeq);
    }
    // The one object of an ONLYONE class is already in physics after its first build.
    if (!onlyOne || !PhysicsManager::Get()->Contains(object)) PhysicsManager::Get()->Add(object);
    PhysicsManager::Get()->SetImportantFlag(object, (mObjectFlags & OBJECT_FLAG_IMPORTANT) != 0);
    // Objects made while a prediction is in progress stay out of the visual scene. The simulation
    // world below takes only objects with a nonzero sequence number.
    if (!KedoPredict::inProgress && gameVisWorld && gameVisWorld->GetSceneManager())
        gameVisWorld->GetSceneManager()->Add(object);
    if (object->GetSeqNo() != 0 && gameSimWorld) gameSimWorld->ObjectAdd(object);

    if (mEffectsAtBuild != 0) {
        for (int i = 0; i < mEffectCount; ++i) {
            if (!mEffectNodes[i] || !mEffectEmitters[i]) continue;
            if (auto* node = static_cast<KedoObject*>(object->Find(mEffectNodes[i])))
                ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f),
                                              mEffectEmitters[i], node);
        }
    }
    for (int i = 0; i < mFlareCount; ++i) {
        // A range of 0 turns a flare off. It is also the default of a slot, so a flare whose file
        // and parents give no range is not created.
        if (!mFlareNodes[i] || mFlareRanges[i] == 0.0f) continue;
        auto* node = static_cast<KedoObject*>(object->Find(mFlareNodes[i]));
        if (!node) continue;
        auto* flare = new (false) FlareObject(mFlareColours[i], mFlareSizes[i], mFlareRanges[i]);
        flare->Attach(node);
        flare->Release();
    }
    return object;
}

// Handles only the thresholds crossed between the two fractions. Equal fractions cross nothing,
// since both intervals are then empty.
void GameObjectClass::UpdateDamageState(KedoObject* object, float newFraction, float oldFraction) const {
    if (!object) return;
    for (auto* n = mDamageStates.GetFirst(); n; n = n->GetNext()) {
        const DamageState* state = n->GetValue();
        const float f = state->fraction;
        auto* node = static_cast<KedoObject*>(object->Find(state->node));
        if (!node) continue;
        if (newFraction > oldFraction) {
            // The interval includes the old fraction but not the new one. For a state at 0.5,
            // going from 0.5 to 0.7 restores the part, while going from 0.4 to 0.5 leaves it
            // damaged. The undamaged geometry comes from the template's node of the same name.
            if (!(oldFraction <= f && f < newFraction) || !mTemplate) continue;
            auto* original = static_cast<KedoObject*>(mTemplate->Find(state->node));
            if (original && original->GetGeometry() != node->GetGeometry())
                node->AttachGeometry(original->GetGeometry());
        } else {
            // Here the new fraction is included and the old is not. For a state at 0.5, falling
            // from 0.6 to 0.5 swaps the part, and falling on from 0.5 to 0.4 does not trigger it
            // again.
            if (!(newFraction <= f && f < oldFraction)) continue;
            // A part already showing this geometry is left alone, which also keeps its emitter
            // from being started twice.
            if (node->GetGeometry() == state->geometry) continue;
            node->AttachGeometry(state->geometry);
            if (state->emitter)
                ParticleManager::CreateObject(KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f), state->emitter,
                                              node);
        }
    }
}

GameObjectClass::~GameObjectClass() {
    for (int i = 0; i < kMaxEffects; ++i) Drop(mEffectEmitters[i]);
    Drop(mSprite);
    Drop(mCollisionGeometry);
    Drop(mMeshEntity);
    Drop(mTemplate);
    Drop(mLowDetailEntity);
    Drop(mBaseSound);
    // The list holds plain pointers, so each state's references and the state itself are freed by
    // hand before the nodes are removed.
    for (auto* n = mDamageStates.GetFirst(); n; n = n->GetNext()) {
        DamageState* state = n->GetValue();
        Drop(state->geometry);
        Drop(state->emitter);
        delete state;
    }
    mDamageStates.RemoveAll();
    ClassLoader::Forget(this);
}
// Constructed during static initialisation, so ClassLoader::GetLoader must already work at that
// point.
GameObjectClass gGameObjectClass("gameobject");
