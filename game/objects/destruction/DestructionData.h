// How a unit dies: the record its class attaches under its own user-data id, whose death sequence
// the status data starts once when the hull gives out. It names the death behaviours that may take
// over the unit's last seconds (each with its chance), the explosion, the wreck left behind, the
// debris pieces that fly off and the black smoke over the remains.
//
// Invariants: at most kMaxChunkModels models, each held by one reference; the explosion classes are
// plain pointers (classes live in the class loader until the program ends); the wreck classes are
// kept as name CRCs and their names looked up again when a wreck is made.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

class ChunkModel;
class GameObject;
class GameObjectClass;
class KedoFile;

class DestructionData : public KedoUserData {
public:
    KEDO_TYPE(DestructionData, KedoUserData)

    static constexpr unsigned int kUserDataId = 0x37D3A974;
    static constexpr int kMaxChunkModels = 10;
    // Text values of the keys, terminator included; the trail effect's name is longer.
    static constexpr int kNameSize = 64;
    static constexpr int kTrailNameSize = 128;

    // The death behaviours the sequence may choose, in the order they are tested.
    enum DeathKind {
        kDeathNone,
        kDeathTumble,
        kDeathCrash,
        kDeathBigCrash,
        kDeathTopple,
        kDeathJump,
        kDeathAnimated
    };

    explicit DestructionData(KedoObject* owner = nullptr) : KedoUserData(owner, kUserDataId) {}
    ~DestructionData() override;
    static DestructionData* Get(const KedoObject* object) {
        KedoUserData* data = object ? object->GetUserData(kUserDataId) : nullptr;
        return KedoCast<DestructionData>(data);
    }

    // A copy of every field for the new owner; the chunk models gain a reference each.
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override;
    using KedoUserData::CreateClone;

    // Fills the record from the "[Physics]" keys of a class file; size is the radius of the class's
    // collision shape, from which the debris scale and speed default.
    void Load(const KedoFile& file, float size);
    using KedoUserData::Load;

    // The death sequence of a live unit: a death behaviour chosen by chance, or the break-up at once.
    virtual void StartDeath(GameObject* object);
    // Which behaviour the chances choose for a unit moving at velocity (the draws taken in order).
    DeathKind ChooseDeath(float vx, float vz) const;

    // The end of every death: the object's controllers removed, its physics and itself killed.
    static void RemoveAtOnce(KedoObject* object);

    void AddChunkModel(ChunkModel* model);
    void SetExplosionClass(GameObjectClass* cls) { explosionClass = cls; }
    void SetAnimDeathExplosionClass(GameObjectClass* cls) { animDeathExplosionClass = cls; }

    // The death effects: explosions built at the owner, the wreck left in its place (and the smoke
    // over it), the smoke alone, and the debris burst with its scorch mark and smoke. The float of
    // CreateChunks is what callers pass; the burst does not depend on it.
    void CreateExplosion() const;
    void CreateAnimDeathExplosion() const;
    void CreateHulk(const KedoObject* object) const;
    void CreateAnimatedDeathHulk(const KedoObject* object) const;
    void CreateSmoke() const;
    void CreateChunks(float) const;

    // Places a wreck of a class file at a reference object's world placement under a name, team and
    // player; its sequence number, 0 when nothing was built. The mission runtime lives above the
    // object model and registers these; without them no wreck is made.
    using CreateObjectFunction = int (*)(const char* classFile, const KedoObject* reference, const char* name,
                                         int team, int playerIndex);
    using GetPointerFunction = GameObject* (*)(int handle);
    static CreateObjectFunction sCreateObjectWithOffset;
    static GetPointerFunction sGetPointer;
    // The animated death belongs to the craft classes, which live above the object model and
    // register it: whether a unit can take it (its class has the skeleton and death animations)
    // and its start. Without them every unit dies the ordinary way.
    struct AnimatedDeath {
        bool (*canTake)(const GameObject* object);
        void (*start)(GameObject* object);
    };
    static AnimatedDeath sAnimatedDeath;

    float tumbleChance = 0.0f;
    float crashChance = 0.0f;
    float jumpChance = 0.0f;
    float toppleChance = 0.0f;
    float animatedChance = 0.0f;
    float bigCrashChance = 0.0f;
    unsigned char shatter = 0;
    ChunkModel* chunkModels[kMaxChunkModels] = {}; // one reference each
    int chunkModelCount = 0;
    GameObjectClass* explosionClass = nullptr;
    GameObjectClass* animDeathExplosionClass = nullptr;
    unsigned char hasHulk = 0;
    unsigned int hulkClass = 0;
    unsigned char hasAnimatedDeathHulk = 0;
    unsigned int animatedDeathHulkClass = 0;

private:
    void BuildExplosion(GameObjectClass* cls) const;
    void PlaceHulk(unsigned int cls, const KedoObject* object) const;
    void LoadChunks(const KedoFile& file, float scale, float velocity);
};

// The name of a death kind as the event trace prints it.
const char* DeathKindName(DestructionData::DeathKind kind);
