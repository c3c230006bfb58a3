/*
 * Builds placed objects from a mesh entity or by copying, applies power-ups to their status data
 * and draws them at a level of detail chosen by distance. Init gives an object its identity and
 * placement from a descriptor. Drawing passes its results down through statics: the render
 * colour's alpha carries the fade and KedoGeometry::sRenderDistance the distance, and both are
 * reset when the levels are done. Terrain colour, weapon power-ups and team changes go through
 * function pointers that other layers fill in.
 */
#include "game/objects/model/GameObject.h"

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoTransform.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/GameWorlds.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/StatusData.h"
#include "game/views/ViewManager.h"

#include <algorithm>
#include <cmath>

KEDO_TYPE_DEFINE(GameObject);

// The hooks start null and are tested before each call, so objects work before anything has
// registered.
GameObject::TerrainColourFunction GameObject::sTerrainColour = nullptr;
GameObject::WeaponPowerupFunction GameObject::sWeaponPowerup = nullptr;
GameObject::TeamChangedFunction GameObject::sTeamChanged = nullptr;

// The index of the local player whose view is being drawn.
int gCurrentActiveObject = 0;

namespace {
// The view in which invisible objects are drawn like any other.
constexpr int kViewShowsInvisible = 9;
constexpr float kInvisibleAlpha = 0.33f;

// The console variable "game.render.geometry" (made by the debug keys, 1 at start): full models are
// drawn while it is positive. Every object drawn asks, every frame, so the item found is kept until
// the variable tree changes.
bool RenderGeometry() {
    // A failed search is kept as well: a missing variable is not searched for again until the tree
    // version moves.
    static VarSys::VarItem* item = nullptr;
    static unsigned int version = 0;
    if (version != VarSys::GetTreeVersion()) {
        item = VarSys::FindVarItem("game.render.geometry");
        version = VarSys::GetTreeVersion();
    }
    // A missing variable, or one that is not an integer, counts as off; the type test must come
    // before the cast.
    return item && item->GetType() == VarSys::kInteger &&
           static_cast<VarSys::VarItemInteger*>(item)->GetInteger() > 0;
}
} // namespace

// Each clone is released once attached, which gives up the reference its creation returned and
// leaves the object's own. A null entity leaves the defaults.
GameObject::GameObject(KedoEntity* entity) {
    if (!entity) return;
    AddMesh(entity);
    for (auto* n = entity->GetUserDataList().GetFirst(); n; n = n->GetNext()) {
        if (KedoUserData* copy = n->GetValue()->CreateClone(this, true)) {
            AttachUserData(copy);
            copy->Release();
        }
    }
    if (KedoTransform* body = entity->GetTransform()) {
        KedoTransform* copy = body->CreateClone(this, true);
        AttachTransform(copy);
        if (copy) copy->Release();
    }
    if (KedoGeometry* geometry = entity->GetGeometry()) {
        KedoGeometry* copy = geometry->CreateClone(true);
        AttachGeometry(copy);
        if (copy) copy->Release();
    }
}

// The copy shares mAttached and so takes its own reference. The eye node is looked up by name in
// the copy, because the other's pointer leads into the other object's nodes; the base copy must
// therefore come first.
GameObject::GameObject(const GameObject& other)
    : GameEntity(other), mLabel(other.mLabel), mPlayerIndex(other.mPlayerIndex), mClass(other.mClass),
      mAttached(other.mAttached), mCategory(other.mCategory) {
    if (mAttached) mAttached->AddRef();
    if (other.mEyeNode) mEyeNode = static_cast<KedoObject*>(Find(other.mEyeNode->GetNameCRC()));
}

// Only mAttached is released: no reference is taken on mClass here.
GameObject::~GameObject() {
    if (mAttached) mAttached->Release();
}

KedoUnknown* GameObject::CreateClone(bool side) {
    return new (side) GameObject(*this);
}

bool GameObject::IsProcedural() const {
    return (mObjectFlags & OBJECT_FLAG_STATIC) == 0;
}

void GameObject::Init(const GameObjectDescriptor& desc) {
    mNameCRC = desc.name;
    // The team hook runs at this point, when the name is already new but the player index, class
    // and placement still hold their earlier values.
    SetTeam(desc.team);
    mPlayerIndex = desc.playerIndex;
    mSeqNo = desc.seqNo;
    mLabel = desc.label;
    mClass = desc.cls;
    SetRotation(desc.orientation);
    SetPosition(desc.position);
    if (KedoTransform* body = GetTransform()) {
        body->SetVelocity(desc.velocity);
        body->SetOmega(desc.spin);
    }
}

const KedoUnknown* GameObject::GetClassRecord() const {
    return mClass;
}

const CameraInfo* GameObject::GetClassCameraInfo() const {
    return mClass ? static_cast<const CameraInfo*>(mClass->GetCameraInfo()) : nullptr;
}

void GameObject::ApplyTeamSpeed(float speed) {
    if (Physics* physics = GetPhysics()) physics->SetVelocForward(speed);
}

void GameObject::ApplyTeamHull(float hull) {
    if (StatusData* status = StatusData::Get(this)) status->SetHull(hull);
}

void GameObject::UpdateDamageState(float newFraction, float oldFraction) {
    if (mClass) mClass->UpdateDamageState(this, newFraction, oldFraction);
}

// Restores a fraction of the maximum hull, capped at full, then gives the class both fractions.
// With hull 40 of 100 and fraction 0.25 the hull becomes 65, and the class hears 0.65 after 0.4. A
// full hull answers false.
bool GameObject::PowerupEnergy(float fraction) {
    StatusData* status = StatusData::Get(this);
    if (!status || !(status->hull < status->maxHull)) return false;
    const float oldFraction = status->maxHull > 0.0f ? status->hull / status->maxHull : 0.0f;
    status->hull = std::min(status->hull + status->maxHull * fraction, status->maxHull);
    const float newFraction = status->maxHull > 0.0f ? status->hull / status->maxHull : 0.0f;
    if (mClass) mClass->UpdateDamageState(this, newFraction, oldFraction);
    return true;
}

bool GameObject::PowerupHealthAndShield(float fraction) {
    StatusData* status = StatusData::Get(this);
    if (!status || !(status->hull < status->maxHull || status->shield < status->maxShield)) return false;
    // The result is ignored because the hull may be full while only the shield is short.
    PowerupEnergy(fraction);
    status->shield = std::min(status->shield + status->maxShield * fraction, status->maxShield);
    return true;
}

bool GameObject::PowerupAmmo(int kind, float fraction) {
    StatusData* status = StatusData::Get(this);
    if (!status || kind < 0 || kind >= StatusData::kAmmoKinds) return false;
    float& ammo = status->ammo[kind];
    const float max = status->maxAmmo[kind];
    if (!(ammo < max)) return false;
    // The gain is a share of the maximum, not of what is left: 30 of 200 with fraction 0.25
    // becomes 80.
    ammo = std::min(ammo + max * fraction, max);
    return true;
}

bool GameObject::PowerupInvincible(float seconds) {
    StatusData* status = StatusData::Get(this);
    if (!status || !(status->shield < status->maxShield || seconds > 0.0f)) return false;
    status->shield = status->maxShield;
    // Time adds up: 10 seconds picked up with 5 left gives 15.
    status->invincibleTime += seconds;
    return true;
}

bool GameObject::PowerupWeapon(float seconds, float& timer) {
    if (!sWeaponPowerup) return true;
    for (KedoBaseNode* node = GetFirst(); node; node = node->GetNext()) {
        auto* object = KedoCast<KedoObject>(node);
        if (KedoTransform* body = object ? object->GetTransform() : nullptr)
            sWeaponPowerup(body, seconds, timer);
        // Tested after the hook call, so when the walk reaches the object itself, its own
        // transform is still offered before the walk stops.
        if (node == this) break;
    }
    return true;
}

bool GameObject::OnlyDraws() const {
    // Exact type: a subclass may draw with effects of its own. Without drawing, this type's own
    // walk reaches its geometry, its class's low-detail model and sprite, and its children (asked
    // apart); the distance, fade and ground tint it works out only feed those.
    if (GetTypeID() != GameObject::rtti || !GeometryOnlyDraws()) return false;
    const KedoEntity* low = mClass ? mClass->GetLowDetailEntity() : nullptr;
    return !low || low->SubtreeOnlyDrawsForOthers();
}

void GameObject::RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const {
    float alpha = 1.0f;
    if ((mObjectFlags & OBJECT_FLAG_INVISIBLE) && !ViewManager::IsCurrentView(kViewShowsInvisible)) {
        // Only the player who drives an invisible object sees it, faintly.
        if (!gameSimWorld || gameSimWorld->GetPlayer(gCurrentActiveObject) != this) return;
        alpha = kInvisibleAlpha;
    }
    // The ground's colour tints the drawn model and nothing else.
    if ((flags & KEDO_RENDERFLAG_RCV_TERRAIN_LIGHT) && sTerrainColour && KedoVideo::Drawing())
        KedoCamera::mTerrainColor = sTerrainColour(GetWorldPosition());
    // Saved before any alpha change, since both exits below restore it.
    const KedoColorValue saved = KedoCamera::mRenderColor;
    // The team tint of a multiplayer match is left out: the match's team colours do not exist yet,
    // and outside a match no object is tinted.

    if (!mClass || !KedoSpriteCache::IsEnabled()) {
        // Without a class or with sprites off, the full model is drawn at any distance, and the
        // caller's alpha is kept as a factor.
        KedoCamera::mRenderColor.a *= alpha;
        KedoObject::RenderAll(camera, world, flags);
        KedoCamera::mRenderColor = saved;
        return;
    }

    const KedoVector3 eye = camera ? camera->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f);
    // Distance is measured on the ground plane; height does not count.
    const float dx = eye.x - world.position.x;
    const float dz = eye.z - world.position.z;
    float d = std::sqrt(dx * dx + dz * dz);
    const GameCamera* view = GameCamera::Instance(gCurrentActiveObject);
    // In such a view every object counts as very near, whatever its true distance.
    if (view && view->firstPerson && !view->directControls) d = 0.0001f;
    KedoGeometry::sRenderDistance = d;

    const float far = mClass->GetFarDistance();
    // A unit playing its death animation draws its full model, whatever the distance. The death
    // behaviours live with the units, above the objects: asked by their type name.
    static constexpr unsigned int kDeathAnimation = CalcLowerCRC("DeathAnimationPhysics", 0);
    const KedoTransform* body = GetTransform();
    const bool dying = body && body->IsTypeID(kDeathAnimation);

    // The mission's terrain is drawn even with full models switched off.
    if (RenderGeometry() || (gameSimWorld && gameSimWorld->terrain == this)) {
        // The full model fades out over the 15 percent beyond far: with far 100 it ends at 115,
        // and at 106 alpha is 1 - 6/15 = 0.6. A negative far means no limit and no fade; at zero
        // only a dying unit passes the test.
        const float end = 1.15f * far;
        if (dying || end < 0.0f || d < end) {
            KedoCamera::mRenderColor.a = 1.0f;
            if (!dying && far > 0.0f && d > far) KedoCamera::mRenderColor.a = 1.0f - (d - far) / (end - far);
            KedoCamera::mRenderColor.a *= alpha;
            KedoObject::RenderAll(camera, world, flags);
            KedoCamera::mRenderColor.a = 1.0f;
        }
    }

    // Without a low-detail model the sprite takes over at the full model's distance.
    float spriteDistance = far;
    // The low-detail model starts within the last tenth before far, so it fades in while the full
    // model is still solid.
    if (!dying && far > 0.0f && d > 0.9f * far) {
        if (KedoEntity* low = mClass->GetLowDetailEntity()) {
            const float lowValue = mClass->GetLowDetailValue();
            const float lowEnd = 1.15f * lowValue;
            bool draw = true;
            float a = 1.0f;
            if (d < far) {
                // With far 100, alpha at 95 is 1 - 5/10 = 0.5.
                a = 1.0f - (far - d) / (0.1f * far);
            } else {
                // A negative value again means no limit. With lowValue 300 the end is 345, and
                // alpha at 322.5 is 1 - 22.5/45 = 0.5.
                draw = lowEnd < 0.0f || d < lowEnd;
                if (lowValue > 0.0f && d > lowValue) a = 1.0f - (d - lowValue) / (lowEnd - lowValue);
            }
            if (draw) {
                KedoCamera::mRenderColor.a = a * alpha;
                low->RenderAll(camera, world, flags);
                KedoCamera::mRenderColor.a = 1.0f;
            }
            // Set even when the model was too far to draw, so the sprite follows on from it. A
            // value of zero or less rules the sprite out.
            spriteDistance = lowValue;
        }
        KedoSpriteCache* sprite = mClass->GetSprite();
        if (sprite && spriteDistance > 0.0f && d > 0.9f * spriteDistance) {
            // The sprite fades in over the last tenth (at 285 of 300, half strength) and then
            // stays, with no far limit here. Its alpha is passed as an argument, not through the
            // render colour.
            const float a =
                d < spriteDistance ? (1.0f - (spriteDistance - d) / (0.1f * spriteDistance)) * alpha : alpha;
            sprite->Add(camera, world, GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f)), d, a);
        }
    }
    KedoGeometry::sRenderDistance = -1.0f;
    KedoCamera::mRenderColor = saved;
}
