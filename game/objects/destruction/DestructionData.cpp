/*
 * Decides how a unit dies and makes what it leaves behind. Load fills the record from the
 * [Physics] section: a chance for each kind of death, the explosion and wreck classes, and the
 * debris models. StartDeath then draws a kind and either hands the unit to a death behaviour or an
 * animation, or makes explosion, debris and wreck on the spot and removes the unit. The effects
 * take place, rotation and size from the owner, so they have to be made before it is removed.
 * Clones share the debris models by reference.
 */
#include "game/objects/destruction/DestructionData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoRand.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/environment/effects/DecalManager.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/objects/destruction/ChunkCluster.h"
#include "game/objects/destruction/ChunkModel.h"
#include "game/objects/destruction/DeathCrashPhysics.h"
#include "game/objects/destruction/DeathTumblePhysics.h"
#include "game/objects/destruction/DestructionDataGlobals.h"
#include "game/objects/destruction/StockExplosion.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/RefHold.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(DestructionData);

// Hooks that start out null and are filled from elsewhere. While they are unset, PlaceHulk makes
// no wreck and an animated death turns into the ordinary one.
DestructionData::CreateObjectFunction DestructionData::sCreateObjectWithOffset = nullptr;
DestructionData::GetPointerFunction DestructionData::sGetPointer = nullptr;
DestructionData::AnimatedDeath DestructionData::sAnimatedDeath = {nullptr, nullptr};

namespace {

constexpr const char* kPhysicsSection = "[Physics]";
// A quoted text read with a width one below its buffer, so an overlong value is cut to fit.
#define KEDO_TEXT(width) "\"%" #width "[^\"]\""
// Classes of buildings stay where they stand: their wrecks never sink.
constexpr int kBuildingCategory = 4;

// The class of a name (found, or read from its file); null for an empty name or a missing class.
GameObjectClass* FindClass(const char* name) {
    return name && name[0] ? GameObjectClass::Find(name) : nullptr;
}

// The stock explosion for an object of that size.
GameObjectClass* DefaultExplosion(float size) {
    return FindClass(StockExplosionName(size));
}

// The mesh of a debris piece, with a reference; null when the disc has no such file.
KedoObject* FindChunkMesh(const char* name) {
    return gameVisWorld ? gameVisWorld->GetCachedMesh(name, 1.0f) : nullptr;
}

// Returns a model with one reference, which the caller releases once it has been added. The trail
// share comes as a percentage and is stored as a fraction: 25 becomes 0.25.
ChunkModel* MakeModel(KedoObject* mesh, float size, float velocity, unsigned char explode, int trailPercent,
                      const char* trailEffect) {
    auto* model = new (false) ChunkModel;
    if (!model) return nullptr;
    model->SetModel(mesh);
    model->size = size;
    model->velocity = velocity;
    model->explodeOnImpact = explode;
    model->SetTrailOccurrence(float(trailPercent) / 100.0f);
    model->SetTrailEffect(trailEffect);
    return model;
}

// A start point for a piece within the box of half-extents d, lowered by `drop` of its height: the
// draws are taken z, y, x.
KedoVector4 RandomPoint(const KedoVector4& d, float drop) {
    // With a half-height of 10 and a drop of 0.5, y runs from -5 to 9; with 0.4 it runs from -4 to
    // 10. Along x and z a point stays within 0.9 of the half-extent, just inside the box.
    KedoVector4 p(0.0f, 0.0f, 0.0f, 0.0f);
    p.z = d.z * (1.8f * KedoRandFloat() - 0.9f);
    p.y = d.y * (1.4f * KedoRandFloat() - drop);
    p.x = d.x * (1.8f * KedoRandFloat() - 0.9f);
    return p;
}

} // namespace

const char* DeathKindName(DestructionData::DeathKind kind) {
    switch (kind) {
    case DestructionData::kDeathTumble:
        return "tumble";
    case DestructionData::kDeathCrash:
        return "crash";
    case DestructionData::kDeathBigCrash:
        return "bigcrash";
    case DestructionData::kDeathTopple:
        return "topple";
    case DestructionData::kDeathJump:
        return "jump";
    case DestructionData::kDeathAnimated:
        return "animated";
    default:
        return "none";
    }
}

DestructionData::~DestructionData() {
    while (chunkModelCount > 0) Drop(chunkModels[--chunkModelCount]);
}

// The models are shared with the original, each with a reference for the copy, so a change to a
// model shows in both. A field added to the record has to be copied here as well, or clones lose
// it.
KedoUserData* DestructionData::CreateClone(KedoObject* owner, bool) {
    auto* copy = new (false) DestructionData(owner);
    if (!copy) return nullptr;
    copy->tumbleChance = tumbleChance;
    copy->crashChance = crashChance;
    copy->jumpChance = jumpChance;
    copy->toppleChance = toppleChance;
    copy->animatedChance = animatedChance;
    copy->bigCrashChance = bigCrashChance;
    copy->shatter = shatter;
    for (int i = 0; i < chunkModelCount; ++i) copy->chunkModels[i] = Hold(chunkModels[i]);
    copy->chunkModelCount = chunkModelCount;
    copy->explosionClass = explosionClass;
    copy->animDeathExplosionClass = animDeathExplosionClass;
    copy->hasHulk = hasHulk;
    copy->hulkClass = hulkClass;
    copy->hasAnimatedDeathHulk = hasAnimatedDeathHulk;
    copy->animatedDeathHulkClass = animatedDeathHulkClass;
    return copy;
}

// Takes a reference of its own, so the caller still releases its own afterwards. A null model, or
// one that comes when the list is full, is ignored.
void DestructionData::AddChunkModel(ChunkModel* model) {
    if (!model || chunkModelCount >= kMaxChunkModels) return;
    chunkModels[chunkModelCount++] = Hold(model);
}

// Reads the record for a unit of the given size. Size sets the defaults for debris and explosion,
// which keys in the file can replace; a missing key leaves the value as it was.
void DestructionData::Load(const KedoFile& file, float size) {
    struct ChanceKey {
        const char* key;
        float DestructionData::*chance;
    };
    static const ChanceKey kChances[] = {
        {"tumbleDeath", &DestructionData::tumbleChance},
        {"crashDeath", &DestructionData::crashChance},
        {"bigCrashDeath", &DestructionData::bigCrashChance},
        {"jumpDeath", &DestructionData::jumpChance},
        {"toppleDeath", &DestructionData::toppleChance},
        {"animatedDeath", &DestructionData::animatedChance},
    };
    for (const ChanceKey& c : kChances) {
        float value = 0.0f;
        if (file.ReadSectionToken(kPhysicsSection, c.key, " = %f", &value) > 0)
            this->*c.chance = value * 0.01f;
    }

    char text[kNameSize] = "";
    if (file.ReadSectionToken(kPhysicsSection, "deathExplosion", " = " KEDO_TEXT(63), text) > 0) {
        // An empty or unknown name leaves the class that was there before.
        if (GameObjectClass* cls = FindClass(text)) animDeathExplosionClass = cls;
    }
    text[0] = '\0';
    if (file.ReadSectionToken(kPhysicsSection, "deathHulk", " = " KEDO_TEXT(63), text) > 0 && text[0]) {
        // Loaded now so that it is cached before any wreck is made.
        if (!FindClass(text)) host::os::Report("deathHulk: no class '%s'\n", text);
        hasHulk = 1;
        // The wreck is kept as the CRC of its name and not as a class pointer; PlaceHulk turns it
        // back into the name when the wreck is made.
        hulkClass = CalcStrCRC(text, 0);
    }
    text[0] = '\0';
    if (file.ReadSectionToken(kPhysicsSection, "animatedDeathHulk", " = " KEDO_TEXT(63), text) > 0 &&
        text[0]) {
        if (!FindClass(text)) host::os::Report("animatedDeathHulk: no class '%s'\n", text);
        hasAnimatedDeathHulk = 1;
        animatedDeathHulkClass = CalcStrCRC(text, 0);
    }

    // Size 30 gives a scale of 1.5 and a velocity of 54. Size 5 would give 0.25 and is raised to
    // 0.6; size 40 would give a velocity of 68 and is held at 60. The limits apply to these
    // defaults only: values read from the file below are taken as they are.
    float scale = std::clamp(size / 20.0f, 0.6f, 3.5f);
    float velocity = std::clamp(1.4f * size + 12.0f, 11.0f, 60.0f);
    file.ReadSectionToken(kPhysicsSection, "chunkVelocity", " = %f", &velocity);
    file.ReadSectionToken(kPhysicsSection, "chunkSize", " = %f", &scale);
    // A chunkSize of zero or less in the file therefore means no debris at all, and the other
    // chunk keys are not read.
    if (scale > 0.0f) LoadChunks(file, scale, velocity);

    text[0] = '\0';
    GameObjectClass* explosion = nullptr;
    if (file.ReadSectionToken(kPhysicsSection, "expConfig", " = " KEDO_TEXT(63), text) > 0) {
        explosion = FindClass(text);
        if (!explosion && text[0])
            host::os::Report("expConfig: no class '%s'; the stock explosion is used\n", text);
    }
    // The stock explosion is looked up only when the file gave no usable class.
    explosionClass = explosion ? explosion : DefaultExplosion(size);
}

// Fills the list from the numbered chunkModel keys, or, when none of those gives a model, from a
// family of meshes that share a base name. The general chunk settings are read first because both
// ways build their models from them.
void DestructionData::LoadChunks(const KedoFile& file, float scale, float velocity) {
    int value = 0;
    unsigned char explode = 1;
    // Debris explodes on impact unless the key is there with a value other than 1; 2 turns it off
    // just as 0 does. For shatter below, any value but 0 turns it on.
    if (file.ReadSectionToken(kPhysicsSection, "chunkExplosion", " = %i", &value) > 0) explode = value == 1;
    int trailPercent = 0;
    file.ReadSectionToken(kPhysicsSection, "chunkTrail", " = %d", &trailPercent);
    char trailEffect[kTrailNameSize] = "";
    file.ReadSectionToken(kPhysicsSection, "chunkTrailEffect", " = " KEDO_TEXT(127), trailEffect);
    value = 0;
    if (file.ReadSectionToken(kPhysicsSection, "shatter", " = %i", &value) > 0 && value != 0) shatter = 1;

    bool madeNamed = false;
    // The numbers need not be in sequence: a missing key or mesh is passed over and the next one
    // tried.
    for (int i = 1; i <= kMaxChunkModels; ++i) {
        char key[32];
        char name[kNameSize] = "";
        std::snprintf(key, sizeof key, "chunkModel%d", i);
        // The scale read on one line holds for the lines after it.
        if (file.ReadSectionToken(kPhysicsSection, key, " = " KEDO_TEXT(63) " %f", name, &scale) <= 0)
            continue;
        KedoObject* mesh = FindChunkMesh(name);
        if (!mesh) {
            host::os::Report("%s: no mesh '%s'\n", key, name);
            continue;
        }
        ChunkModel* model = MakeModel(mesh, scale, velocity, explode, trailPercent, trailEffect);
        // The model goes on using the mesh, so this gives back only the reference from the lookup.
        // It comes before the null check so that the mesh is let go when no model could be made
        // too.
        mesh->Release();
        if (!model) continue;
        std::snprintf(key, sizeof key, "chunkOffset%d", i);
        KedoVector3 offset(0.0f, 0.0f, 0.0f);
        if (file.ReadSectionToken(kPhysicsSection, key, " = %f %f %f", &offset.x, &offset.y, &offset.z) > 0) {
            model->offset = offset;
            model->hasOffset = 1;
        }
        std::snprintf(key, sizeof key, "chunkVelocity%d", i);
        // Written straight over the general velocity that MakeModel stored, which stays when this
        // piece has no key of its own.
        file.ReadSectionToken(kPhysicsSection, key, " = %f", &model->velocity);
        AddChunkModel(model);
        model->Release();
        madeNamed = true;
    }
    // One named model is enough to leave the mesh family out; the two are not mixed.
    if (madeNamed) return;

    char base[kNameSize] = "QOR_prop_chunk";
    const bool named = file.ReadSectionToken(kPhysicsSection, "chunkFile", " = " KEDO_TEXT(63), base) > 0;
    int count = 4;
    file.ReadSectionToken(kPhysicsSection, "chunkFileCount", " = %d", &count);
    // Models past the tenth would be dropped at once: they are not looked up at all.
    count = std::min(count, kMaxChunkModels);
    bool found = false;
    for (int k = 1; k <= count; ++k) {
        char name[kNameSize + 16];
        std::snprintf(name, sizeof name, "%s%d.msh", base, k);
        KedoObject* mesh = FindChunkMesh(name);
        // A gap in the numbering does not end the search.
        if (!mesh) continue;
        ChunkModel* model = MakeModel(mesh, scale, velocity, explode, trailPercent, trailEffect);
        mesh->Release();
        if (!model) continue;
        AddChunkModel(model);
        model->Release();
        found = true;
    }
    // Reported only when the file itself named the family; the default family may be absent
    // without a word.
    if (!found && named && count > 0) host::os::Report("chunkFile: no mesh '%s1.msh' or after it\n", base);
}

// The first kind to win is taken, so the order of the tests gives earlier kinds precedence. With
// crash and jump both at 0.5 and the others at 0, crash comes out half the time and jump a
// quarter.
DestructionData::DeathKind DestructionData::ChooseDeath(float vx, float vz) const {
    // Each chance is tried on a draw of its own, and only when it could win.
    auto wins = [](float chance) { return chance > 0.0f && chance >= KedoRandFloat(); };
    // The limit is a horizontal speed of 30, as 30 * 30 = 900; a unit at that speed or slower
    // never tumbles.
    if (vx * vx + vz * vz > 900.0f && wins(tumbleChance)) return kDeathTumble;
    if (wins(crashChance)) return kDeathCrash;
    if (wins(bigCrashChance)) return kDeathBigCrash;
    if (wins(toppleChance)) return kDeathTopple;
    if (wins(jumpChance)) return kDeathJump;
    if (wins(animatedChance)) return kDeathAnimated;
    return kDeathNone;
}

// Does nothing for a unit that is no longer live. For the tumble, crash and animated kinds it
// returns with the unit still there, and what was started ends it later.
void DestructionData::StartDeath(GameObject* object) {
    if (!object || !object->IsLive()) return;
    const KedoTransform* body = object->GetTransform();
    // A unit without a body counts as standing still, which rules out the tumble.
    const KedoVector3 v = body ? body->GetVelocity() : KedoVector3(0.0f, 0.0f, 0.0f);
    DeathKind kind = ChooseDeath(v.x, v.z);
    // Only a craft class has the skeleton and death animations an animated death plays; any other
    // unit, or one without animations, dies the ordinary way.
    if (kind == kDeathAnimated &&
        !(sAnimatedDeath.canTake && sAnimatedDeath.start && sAnimatedDeath.canTake(object)))
        kind = kDeathNone;
    // Traced after the fallback above, so the trace shows the kind that is really played and not
    // the one that was drawn.
    EventTrace::Death(object, DeathKindName(kind));
    switch (kind) {
    case kDeathTumble:
        DeathTumblePhysics::SetupTransform(object);
        return;
    case kDeathCrash:
        DeathCrashPhysics::SetupTransform(object, DeathCrashPhysics::kCrash);
        return;
    case kDeathBigCrash:
        DeathCrashPhysics::SetupTransform(object, DeathCrashPhysics::kBigCrash);
        return;
    case kDeathTopple:
        DeathCrashPhysics::SetupTransform(object, DeathCrashPhysics::kTopple);
        return;
    case kDeathJump:
        DeathCrashPhysics::SetupTransform(object, DeathCrashPhysics::kJump);
        return;
    case kDeathAnimated:
        sAnimatedDeath.start(object);
        return;
    case kDeathNone:
        break;
    }
    // All of these read the position and size of the owner, so removal has to come last.
    CreateExplosion();
    CreateChunks(1.0f);
    if (hasHulk) CreateHulk(object);
    RemoveAtOnce(object);
}

// Takes the object out of the simulation's controls first, then ends its body and the object
// itself, so nothing goes on steering it after its end.
void DestructionData::RemoveAtOnce(KedoObject* object) {
    if (!object) return;
    if (gameSimWorld) gameSimWorld->RemoveControl(object);
    if (KedoTransform* body = object->GetTransform()) body->Kill();
    object->Kill();
}

void DestructionData::BuildExplosion(GameObjectClass* cls) const {
    const KedoObject* owner = GetOwner();
    if (!cls || !owner) return;
    GameObjectDescriptor desc;
    // The explosion belongs to the team of the outermost object, so a part mounted on a vehicle
    // explodes for the vehicle's team. When that object is no GameObject the team is 0.
    const auto* root = static_cast<const KedoObject*>(owner->GetRoot());
    const auto* top = KedoCast<GameObject>(root ? root : owner);
    desc.team = top ? top->GetTeam() : 0;
    desc.classFileCrc = cls->GetNameCRC();
    desc.playerIndex = -1;
    desc.cls = cls;
    desc.orientation = owner->GetRotation();
    desc.position = owner->GetPosition();
    // Gives back only the reference from Build, as nothing here needs the explosion again.
    if (GameObject* explosion = cls->Build(desc)) explosion->Release();
}

void DestructionData::CreateExplosion() const {
    BuildExplosion(explosionClass);
}

void DestructionData::CreateAnimDeathExplosion() const {
    BuildExplosion(animDeathExplosionClass);
}

// Makes a wreck of the given class where the object is. A class of 0 does nothing; otherwise the
// smoke is made even when no wreck could be created.
void DestructionData::PlaceHulk(unsigned int cls, const KedoObject* object) const {
    if (cls == 0) return;
    const char* file = InvertCRC(cls);
    const char* name = object ? InvertStrID(object->GetNameCRC()) : nullptr;
    // Any gap, be it a CRC with no known name, no object or no hook, gives handle 0, which is then
    // taken as no wreck.
    const int handle = file && object && sCreateObjectWithOffset
                           ? sCreateObjectWithOffset(file, object, name ? name : "", 0, -1)
                           : 0;
    GameObject* hulk = handle != 0 && sGetPointer ? sGetPointer(handle) : nullptr;
    // A wreck without a class is handed over as well; only the building category is held back.
    if (hulk && (!hulk->GetClass() || hulk->GetClass()->GetCategory() != kBuildingCategory))
        PhysicsManager::Get()->HulkAdd(hulk);
    CreateSmoke();
}

void DestructionData::CreateHulk(const KedoObject* object) const {
    PlaceHulk(hulkClass, object);
}

void DestructionData::CreateAnimatedDeathHulk(const KedoObject* object) const {
    PlaceHulk(animatedDeathHulkClass, object);
}

// The radius picks both the kind of smoke and the number of emitters. A radius of 40 gives
// int(2.2) = 2 big ones, 20 gives 2 medium ones, and 12 gives 2 small ones; below 8 there is none.
void DestructionData::CreateSmoke() const {
    const KedoObject* owner = GetOwner();
    if (!owner) return;
    const KedoVector4& d = owner->GetDimensions();
    if (d.w < 8.0f) return;
    int kind, n;
    if (d.w > 31.0f) {
        kind = DestructionDataGlobals::kBig;
        n = std::min(int(d.w / 18.0f), 3);
    } else if (d.w > 16.0f) {
        kind = DestructionDataGlobals::kMedium;
        n = std::min(int(d.w / 10.0f), 3);
    } else {
        kind = DestructionDataGlobals::kSmall;
        n = std::min(int(d.w / 5.0f), 2);
    }
    const KedoMatrix world = owner->GetWorldMatrix();
    for (int i = 0; i < n; ++i) {
        KedoVector4 local(0.0f, 0.0f, 0.0f, 1.0f);
        local.z = d.z * (KedoRandFloat() - 0.5f);
        local.y = d.y * (KedoRandFloat() - 0.5f);
        local.x = d.x * (KedoRandFloat() - 0.5f);
        KedoVector4 point = world.TransformVector(local);
        // Lowered after the turn into world space, so the smoke sits low on a unit that lies on
        // its side too. On an upright one the points fall between -0.85 and 0.15 of the
        // half-height.
        point.y -= 0.35f * d.y;
        ParticleManager::CreateObject(KedoQuaternion(), point, DestructionDataGlobals::mSmokeDesc[kind],
                                      nullptr);
    }
}

// Throws the debris as one cluster and marks the ground. Without models or an owner it returns at
// the top, so there is no scorch mark and no smoke either. Shattering swaps the mark and the smoke
// for 50 more pieces, which barely move.
void DestructionData::CreateChunks(float) const {
    const KedoObject* owner = GetOwner();
    if (chunkModelCount == 0 || !owner) return;
    const KedoQuaternion q = owner->GetRotation();
    const KedoVector3 p = owner->GetPosition();
    const KedoMatrix m(q, p);
    const KedoVector4& d = owner->GetDimensions();
    // Half-lengths of 1, 2 and 4 give 5 to 9, 10 to 19 and 15 to 24 pieces before the extra ones
    // for shattering.
    int n = d.z < 1.5f   ? int(KedoRand() % 5u) + 5
            : d.z < 3.0f ? int(KedoRand() % 10u) + 10
                         : int(KedoRand() % 10u) + 15;
    if (!shatter)
        DecalManager::AddScorchMark(p, std::min(2.0f * d.z, 80.0f));
    else
        n += 50;

    auto* cluster = new (false) ChunkCluster;
    if (!cluster) return;
    for (int i = 0; i < n; ++i) {
        const bool firstPass = i < chunkModelCount;
        // The models are used in turn. With more models than pieces, the last ones in the list get
        // none this time.
        ChunkModel* model = chunkModels[i % chunkModelCount];
        KedoVector4 local(0.0f, 0.0f, 0.0f, 0.0f);
        KedoVector3 position, velocity;
        if (shatter) {
            local = RandomPoint(d, 0.4f);
            position = p + m.RotateVector(local);
            velocity.z = KedoRandFloat() - 0.5f;
            velocity.y = KedoRandFloat() - 0.5f;
            velocity.x = KedoRandFloat() - 0.5f;
        } else {
            // A piece with a fixed start point is made once, on the first pass over the models.
            if (model->hasOffset && !firstPass) continue;
            if (model->hasOffset) {
                local = KedoVector4(model->offset, 0.0f);
            } else {
                local = RandomPoint(d, 0.5f);
            }
            // The offset from the centre is also the direction of flight, so pieces leave outwards
            // from where they start. The random part added below leans upwards, from -0.3 to 0.5
            // on y.
            const KedoVector3 t = m.RotateVector(local);
            KedoVector3 dir;
            dir.z = t.z + (KedoRandFloat() - 0.5f);
            dir.y = t.y + (0.8f * KedoRandFloat() - 0.3f);
            dir.x = t.x + (KedoRandFloat() - 0.5f);
            // A y other than 0 also guarantees a length above 0, which Normalize needs.
            if (dir.y == 0.0f) dir.y = 0.1f;
            position = p + t;
            // Between 0.8 and 1.2 times the model's velocity: 40 becomes 32 to 48. The size below
            // varies by the same range.
            velocity = Normalize(dir) * (model->velocity * (0.4f * KedoRandFloat() + 0.8f));
        }
        const float scale = model->size * (0.4f * KedoRandFloat() + 0.8f);
        cluster->AddChunk(q, position, velocity, model, scale);
    }
    // Counts the pieces in the cluster and not n, since fixed pieces may have been skipped.
    EventTrace::Debris(KedoCast<GameObject>(owner), cluster->GetPieces().GetCount());
    PhysicsManager::Get()->ChunkAdd(cluster);
    if (gameVisWorld && gameVisWorld->GetSceneManager()) gameVisWorld->GetSceneManager()->Add(cluster);
    // The physics manager and the scene have the cluster by now, so the reference from creation is
    // given back.
    cluster->Release();
    if (!shatter) CreateSmoke();
}
