// A placed thing of a mission: a mesh entity with a team, label, player index, sequence number,
// eye node, its class with the class's category and object flags, and its physics as transform.
// Objects are copies of their class's template made by GameObjectClass::Build; they draw
// themselves with distance-based detail levels and apply power-ups to their status data.
#pragma once

#include "engine/core/KedoColor.h"
#include "game/entity/GameEntity.h"
#include "game/objects/model/Physics.h"

class GameObjectClass;
class Physics;
struct GameObjectDescriptor;

class GameObject : public GameEntity {
public:
    KEDO_TYPE(GameObject, KedoEntity)

    // A template around a loaded mesh entity (its meshes, user data, transform and geometry are
    // taken over as copies); an empty object without one.
    explicit GameObject(KedoEntity* entity = nullptr);
    // The copy Duplicate makes: the entity part, the identity fields, the class; the eye node is the
    // copy's node of the same name; no camera.
    GameObject(const GameObject& other);
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    KedoUnknown* CreateClone(bool side) override;
    // True unless the object is static.
    bool IsProcedural() const override;
    // Draws the full model, the low-detail model and the far sprite by the camera's distance,
    // fading between them.
    void RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override;
    // True for an object of exactly this type whose geometry and low-detail model only draw.
    bool OnlyDraws() const override;

    virtual void TerrainPlacement() {}
    virtual void TerrainRemove() {}
    virtual void UpdateDamageState(float newFraction, float oldFraction);
    // The power-ups: each answers whether it changed anything. An object without status data is
    // not changed and answers false.
    virtual bool PowerupEnergy(float fraction);
    virtual bool PowerupWeapon(float seconds, float& timer);
    virtual bool PowerupAmmo(int kind, float fraction);
    virtual bool PowerupHealthAndShield(float fraction);
    virtual bool PowerupInvincible(float seconds);

    using GameEntity::AsObject;
    GameObject* AsObject() override { return this; }
    const KedoUnknown* GetClassRecord() const override;
    const CameraInfo* GetClassCameraInfo() const override;
    void ApplyTeamSpeed(float speed) override;
    void ApplyTeamHull(float hull) override;

    // Fills the object from a placement record: name, team, player, sequence number, label, class,
    // placement and, with a transform, velocity and spin.
    void Init(const GameObjectDescriptor& desc);

    // Inline, with the type id spelled out.
    Physics* GetPhysics() const {
        KedoTransform* body = GetTransform();
        return body && body->IsTypeID(CalcLowerCRC("Physics", 0)) ? static_cast<Physics*>(body) : nullptr;
    }
    void SetNameCRC(unsigned int crc) { mNameCRC = crc; }
    void SetTeam(int team) {
        mTeam = team;
        if (sTeamChanged) sTeamChanged(this);
    }
    unsigned int GetLabel() const { return mLabel; }
    int GetPlayerIndex() const { return mPlayerIndex; }
    void SetPlayerIndex(int player) { mPlayerIndex = player; }
    KedoObject* GetEyeNode() const { return mEyeNode; }
    void SetEyeNode(KedoObject* node) { mEyeNode = node; }
    GameObjectClass* GetClass() const { return mClass; }
    void SetClass(GameObjectClass* cls) {
        mClass = cls;
        KindChanged();
    }
    int GetCategory() const { return mCategory; }
    void SetCategory(int category) { mCategory = category; }

    // The terrain's colour at a world position, for objects drawn with terrain light; registered by
    // the terrain, which lives above the object model. Without it the colour is left as it is.
    using TerrainColourFunction = KedoColor (*)(const KedoVector3& position);
    static TerrainColourFunction sTerrainColour;
    // The weapon power-up of one node's transform: true when it is a primary weapon, whose timer
    // then grows by the seconds and is written to timer. Registered by the weapons.
    using WeaponPowerupFunction = bool (*)(KedoTransform* transform, float seconds, float& timer);
    static WeaponPowerupFunction sWeaponPowerup;

    // Told of every change of an object's team, after it (SetTeam, Init); registered by the physics
    // manager, whose records keep their object's team for its queries.
    using TeamChangedFunction = void (*)(GameObject* object);
    static TeamChangedFunction sTeamChanged;

private:
    unsigned int mLabel = 0;
    int mPlayerIndex = -1; // a bare object is no player's
    KedoObject* mEyeNode = nullptr;
    GameObjectClass* mClass = nullptr;
    KedoRef* mAttached = nullptr; // shared by copies
    int mCategory = 0;
};
