/*
 * Runs the physics-side behaviour of a craft unit: smoke from a worn hull, an effect on the ground
 * beneath it, antennas, collision damage and sounds. One constructor sets it up from a craft
 * class, the other copies an existing craft onto a new owner, finding nodes again by name. The
 * owner's StatusData links the parts: collisions lower the hull there, and the next ApplyDynamics
 * reads it to start, scale or stop the smoke. Effects, emitters, skeleton and sounds are held by
 * reference; Kill lets go of the effects and emitters that must end with the craft's activity, and
 * the destructor calls it before dropping the rest.
 */
#include "game/objects/units/CraftPhysics.h"
#include "game/objects/model/RefHold.h"

#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "game/ai/AiData.h"
#include "game/app/ControlChannels.h"
#include "game/app/GameWorlds.h"
#include "game/app/PlayerPad.h"
#include "game/environment/Antenna.h"
#include "game/environment/effects/AfterburnerManager.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/CraftClass.h"
#include "game/shell/ShellState.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

KEDO_TYPE_DEFINE(CraftPhysics);

namespace {

// A null owner or a name of 0, which marks an unset slot, gives null, so callers can pass class
// fields without testing them first.
KedoObject* FindNode(KedoObject* owner, unsigned int crc) {
    return owner && crc ? static_cast<KedoObject*>(owner->Find(crc)) : nullptr;
}

// The player index of the object at the root of the tree the node belongs to; -1 for none.
int RootPlayerIndex(const KedoObject* node) {
    // The node that was hit may be a part deep in a unit, such as a turret, so the player index is
    // taken from the root and not from the node itself.
    if (!node) return -1;
    const auto* root = KedoCast<GameObject>(static_cast<KedoObject*>(node->GetRoot()));
    return root ? root->GetPlayerIndex() : -1;
}

// An orientation whose up axis is the normal and whose right axis is the normal crossed with the
// forward axis, placed at the point.
KedoMatrix ContactMatrix(const KedoVector3& forward, const KedoVector3& normal, const KedoVector3& point) {
    const KedoVector3 up = Normalize(normal);
    // The order of the cross products keeps the axes consistent: with up (0,1,0) and forward
    // (0,0,1), right is (1,0,0) and front comes back as (0,0,1). On a slope, front is the forward
    // axis tilted into the surface.
    const KedoVector3 right = Normalize(CrossProduct(up, forward));
    // Right and up are already unit length and perpendicular, so this product needs no
    // normalizing.
    const KedoVector3 front = CrossProduct(right, up);
    return KedoMatrix(KedoVector4(right, 0.0f), KedoVector4(up, 0.0f), KedoVector4(front, 0.0f),
                      KedoVector4(point, 1.0f));
}

// The value of the profile's difficulty at which CollisionCallBack halves a player's collision
// damage.
enum Difficulty { kEasy = 1 };

} // namespace

// Effects are shared with the class and held, while the skeleton and the sounds are made anew for
// this craft, because they are bound to its owner. The owner may be null as far as the skeleton is
// concerned; it then stays unattached.
CraftPhysics::CraftPhysics(KedoObject* owner, const KedoRigidBodyDesc& desc, const CraftClass& cls)
    : Physics(owner, desc, cls), geometryScale(cls.GetGeometryScale()), collisionScale(cls.collisionScale),
      damageEffect(Hold(cls.damageEffect)), damageNode(FindNode(owner, cls.damageEffectNode)),
      groundEffect(Hold(cls.groundEffect)), groundEffectHeight(cls.groundEffectValue),
      impactEffect(Hold(cls.impactEffect)), painThreshold(cls.painThreshold), painDelay(cls.painDelay) {
    for (int i = 0; i < kMaxAntennas; ++i) antennaNames[i] = cls.antennaNodes[i];
    if (cls.skeleton) {
        skeleton = new (true) KedoMultiChannelSkeleton(*cls.skeleton);
        if (owner) skeleton->AttachObject(owner);
    }
    for (int i = 0; i < CraftClass::kSoundSlots; ++i)
        if (cls.sounds[i]) sounds[i] = cls.sounds[i]->Instance(cls, owner);
    // Must come after the names are copied, since it derives hasAntennas from them.
    NoteAntennas();
    // Paired with RemoveObject in Kill.
    AfterburnerManager::AddObject(owner);
}

// The other craft's damageNode belongs to the other craft's tree, so the node of the same name is
// searched for under the new owner. That owner must already have its child nodes at this point, or
// damageNode stays null.
CraftPhysics::CraftPhysics(const CraftPhysics& other, KedoObject* owner)
    : Physics(other, owner), geometryScale(other.geometryScale), collisionScale(other.collisionScale),
      damageEffect(Hold(other.damageEffect)),
      damageNode(other.damageNode ? FindNode(owner, other.damageNode->GetNameCRC()) : nullptr),
      groundEffect(Hold(other.groundEffect)), groundEffectHeight(other.groundEffectHeight),
      impactEffect(Hold(other.impactEffect)), painThreshold(other.painThreshold), painDelay(other.painDelay) {
    for (int i = 0; i < kMaxAntennas; ++i) antennaNames[i] = other.antennaNames[i];
    if (other.skeleton) {
        skeleton = new (true) KedoMultiChannelSkeleton(*other.skeleton);
        if (owner) skeleton->AttachObject(owner);
    }
    for (int i = 0; i < CraftClass::kSoundSlots; ++i)
        if (other.sounds[i]) sounds[i] = other.sounds[i]->CreateClone(owner);
    NoteAntennas();
    AfterburnerManager::AddObject(owner);
}

// Caches whether a slot names an antenna, so that ApplyKinematics can skip its work for crafts
// without one. Call it again if antennaNames changes.
void CraftPhysics::NoteAntennas() {
    hasAntennas = false;
    for (unsigned int name : antennaNames) hasAntennas = hasAntennas || name != 0;
}

CraftPhysics::~CraftPhysics() {
    // Inside a destructor this call resolves to this class's Kill, so a derived class has to
    // release its own things itself.
    Kill();
    Drop(skeleton);
    Drop(groundEffect);
    for (SoundObject*& sound : sounds) Drop(sound);
}

// Ends the running effects before the base class is killed. The owner is still needed here to take
// it off the afterburner list.
void CraftPhysics::Kill() {
    Drop(attached);
    if (damageEmitter) {
        // Unpaused first, so that the stop reaches an emitter that is running and not one held in
        // a pause.
        damageEmitter->UnPause();
        damageEmitter->Stop();
        Drop(damageEmitter);
    }
    Drop(damageEffect);
    Drop(impactEffect);
    StopGroundEmitter();
    AfterburnerManager::RemoveObject(GetOwner());
    Physics::Kill();
}

KedoTransform* CraftPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) CraftPhysics(*this, owner);
}

// The cast is unchecked; it relies on both constructors giving the base a CraftClass, directly or
// through the copied craft.
const CraftClass& CraftPhysics::GetCraftClass() const {
    return static_cast<const CraftClass&>(*GetClass());
}

// Status is updated before the base dynamics, so the forces and the effects below see this step's
// hull.
void CraftPhysics::ApplyDynamics(float dt) {
    if (StatusData* status = StatusData::Get(GetOwner())) status->Update(dt);
    Physics::ApplyDynamics(dt);
    // The status and the base run on each call, but the effects are refreshed only in the pass
    // with priority 2.
    if (PhysicsManager::sCurrentPrio != 2) return;
    UpdateDamageSmoke();
    UpdateGroundEffect();
}

// Tells whether a node may be looked up by name later, going by the "hp_" prefix or by the name
// lists of the class. A new node list in CraftClass has to be added here too, or its nodes will be
// reported as not named.
bool CraftPhysics::NamedByClass(const CraftClass& cls, const KedoObject& node) {
    using C = CraftClass;
    // Hard points and their kin are found by name, some under an "hp_" name no class lists
    // (target points, effect points).
    const char* name = node.GetName();
    if (name && std::strncmp(name, "hp_", 3) == 0) return true;
    const unsigned int crc = node.GetNameCRC();
    // Unused slots in the class's lists hold 0, so a node without a name would otherwise match one
    // of them.
    if (crc == 0) return false;
    // Scans the full array and does not stop at a 0, because slots can have gaps: a class may fill
    // weapon entries 1 and 3 and leave 2 empty.
    auto in = [crc](const unsigned int* names, int count) {
        for (int i = 0; i < count; ++i)
            if (names[i] == crc) return true;
        return false;
    };
    if (crc == cls.eyePoint || crc == cls.damageEffectNode) return true;
    if (in(cls.weaponHardpoints, C::kMaxWeapons) || in(cls.turretNodes, C::kMaxTurrets) ||
        in(cls.turretAnimNodes, C::kMaxTurrets) || in(cls.turretAimNodes, C::kMaxTurrets) ||
        in(cls.recoilNodes, C::kMaxRecoils) || in(cls.controlNodes, C::kMaxControls) ||
        in(cls.antennaNodes, C::kMaxAntennas))
        return true;
    for (int w = 0; w < C::kMaxWeapons; ++w)
        if (in(cls.weaponFirePoints[w], C::kMaxFirePoints) || in(cls.weaponAnimNodes[w], C::kMaxFirePoints))
            return true;
    for (int i = 0; i < GameObjectClass::kMaxEffects; ++i)
        if (cls.GetEffectNode(i) == crc) return true;
    for (int i = 0; i < GameObjectClass::kMaxFlares; ++i)
        if (cls.GetFlareNode(i) == crc) return true;
    return false;
}

// Returns the subset of candidates, one bit per skeleton effector, whose nodes have no child nodes
// and no position watcher and whose subtree only draws. The skeleton must exist when a bit is set.
// The answer is kept and reused while both the candidates and the global stamp stay the same.
uint32_t CraftPhysics::PlainLeaves(uint32_t candidates) {
    // Taken before the scan, so if the stamp moves while nodes are examined, the next call scans
    // again.
    const uint32_t stamp = KedoObject::KeptStamp();
    if (mLeavesKept && candidates == mLeavesOf && stamp == mLeavesStamp) return mLeaves;
    uint32_t leaves = 0;
    // Clears the lowest set bit on each round: for candidates 0b1010 it visits effector 1, then
    // effector 3, then ends.
    for (uint32_t left = candidates; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        const KedoObject* node = skeleton->GetEffector(i).object;
        if (!node) continue;
        node->KeepAnswersAbout();
        if (!node->GetChildNode() && !node->GetPositionWatcher() && node->SubtreeOnlyDraws())
            leaves |= 1u << i;
    }
    mLeavesKept = true;
    mLeaves = leaves;
    mLeavesOf = candidates;
    mLeavesStamp = stamp;
    return leaves;
}

// Keeps one emitter alive while the hull is below half and drops it once the hull is back at half
// or more. With a maximum of 200, a hull of 100 gives no smoke and a hull of 50 gives intensity
// 0.5.
void CraftPhysics::UpdateDamageSmoke() {
    if (!damageEffect) return;
    const StatusData* status = StatusData::Get(GetOwner());
    if (!status) return;
    if (status->hull < 0.5f * status->maxHull) {
        if (!damageEmitter)
            damageEmitter = ParticleManager::CreateObjectHandled(
                KedoQuaternion(), KedoVector3(0.0f, 0.0f, 0.0f), damageEffect, damageNode, true, true);
        // 0 at half hull, 1 with none left.
        if (damageEmitter) damageEmitter->mIntensity = 1.0f - 2.0f * status->hull / status->maxHull;
    } else if (damageEmitter) {
        damageEmitter->Stop();
        Drop(damageEmitter);
    }
}

// Casts a ray straight down from the craft, groundEffectHeight long, and keeps one emitter at the
// point it meets.
void CraftPhysics::UpdateGroundEffect() {
    KedoObject* owner = GetOwner();
    if (!groundEffect || !owner) return;
    const KedoVector3 p = owner->GetWorldPosition();
    const KedoVector3 end(p.x, p.y - groundEffectHeight, p.z);
    KedoObject* hit = nullptr;
    KedoVector3 normal(0.0f, 1.0f, 0.0f);
    const float t = PhysicsManager::Get()->RayHit(owner, &hit, p, end, normal);
    // t is the fraction of the ray's length at the hit, so 1 or more means nothing lies within
    // reach.
    if (t >= 1.0f) {
        StopGroundEmitter();
        return;
    }
    const KedoVector3 point(p.x, p.y - t * groundEffectHeight, p.z);
    if (groundEmitter) {
        const KedoVector3 forward = owner->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        groundEmitter->SetObjectMatrix(DirectionMatrix(forward, normal, point));
        // Fades slowly near the ground and faster near the limit: with a height of 10 and the
        // ground 5 below, t is 0.5 and the intensity 0.75. A newly made emitter gets its direction
        // and intensity from the next update on.
        groundEmitter->mIntensity = 1.0f - t * t;
    } else {
        groundEmitter =
            ParticleManager::CreateObjectHandled(KedoQuaternion(), point, groundEffect, nullptr, true, true);
    }
}

void CraftPhysics::StopGroundEmitter() {
    if (!groundEmitter) return;
    groundEmitter->Stop();
    // The manager lets its particles run out.
    ParticleManager::AddToUpdateList(groundEmitter);
    Drop(groundEmitter);
}

void CraftPhysics::ApplyKinematics(float dt) {
    Physics::ApplyKinematics(dt);
    KedoObject* owner = GetOwner();
    // Antennas are found by name on each call instead of through kept pointers; a name that leads
    // to no node, or to a node that is not an Antenna, is passed over.
    if (!owner || !hasAntennas) return;
    // A mass of 0 would divide by zero, so such a craft passes on no acceleration.
    const float mass = GetMass();
    const KedoVector3 acceleration =
        mass != 0.0f ? GetForce() * (1.0f / mass) : KedoVector3(0.0f, 0.0f, 0.0f);
    const KedoMatrix world(owner->GetRotation(), owner->GetPosition());
    for (unsigned int name : antennaNames) {
        if (!name) continue;
        if (auto* antenna = KedoCast<Antenna>(FindNode(owner, name)))
            antenna->Update(dt, acceleration, world);
    }
}

// Turns an impulse into sound, damage, controller force and particles, in that order. The sound
// comes before the damage test, so light knocks are still heard.
void CraftPhysics::CollisionCallBack(KedoTransform* other, float impulse, const KedoVector3& point,
                                     const KedoVector3& normal) {
    auto* self = KedoCast<GameObject>(GetOwner());
    KedoObject* otherNode = other ? other->GetOwner() : nullptr;
    auto* otherObject = KedoCast<GameObject>(otherNode);
    if (otherObject) PlayCollisionSound(self, otherObject, impulse);

    // The square makes hard hits count far more, and the 1 taken off lets light ones pass: at a
    // scale of 0.0025 an impulse of 10 gives -0.75 and does nothing, while 40 gives 3.
    float damage = collisionScale * impulse * impulse - 1.0f;
    const int selfPlayer = self ? self->GetPlayerIndex() : -1;
    const int otherPlayer = RootPlayerIndex(otherNode);
    StatusData* status = StatusData::Get(self);
    // A unit that was already destroyed is not credited again.
    const bool wasExploded = status && status->IsExploded();
    if (MultiplayerManager::IsEnabled() && selfPlayer >= 0 && otherPlayer >= 0 &&
        MultiplayerManager::GetTotalOffense(otherPlayer) > 0.0f) {
        // Touching another player whose total offense is above 0 destroys this player's unit
        // whatever the impulse. The damage of 1 gets past the test below, so ApplyDamage and the
        // kill credit still follow.
        if (status) status->SetHull(-1.0f);
        damage = 1.0f;
    }
    if (damage <= 0.0f) return;

    if (status) {
        if (selfPlayer >= 0) {
            const PlayerProfile::tProfile* profile = PlayerProfile::GetCurProfile();
            // Halved only after the test above, so an easy game softens a hit but does not cancel
            // it.
            if (profile && profile->gameOpt.difficulty == kEasy) damage *= 0.5f;
        }
        status->ApplyDamage(damage);
        if (status->IsExploded() && !wasExploded) {
            auto* otherRoot =
                otherNode ? KedoCast<GameObject>(static_cast<KedoObject*>(otherNode->GetRoot())) : nullptr;
            // The kill goes to the other unit only if a player drives it; otherwise the craft is
            // registered as its own killer.
            const KedoObject* killer = otherRoot && otherRoot->GetPlayerIndex() >= 0 ? otherRoot : self;
            StatusData::RegisterKill(killer, self);
        }
    }
    if (selfPlayer >= 0) {
        float toughness = status ? status->maxHull + status->maxShield : 0.0f;
        // Full strength is reached when the damage is a tenth of hull and shield together: with a
        // total of 250, a damage of 5 gives 0.2. Without status, or with a total of 0, the
        // strength is 1.
        const float strength = toughness > 0.0f ? std::min(10.0f * damage / toughness, 1.0f) : 1.0f;
        Input::StartForce(PlayerPad::Of(selfPlayer), strength, true);
    }
    if (impactEffect && self) {
        const KedoVector3 forward = self->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f));
        const KedoMatrix m = ContactMatrix(forward, normal, point);
        ParticleEmitterObject* emitter =
            ParticleManager::CreateObjectHandled(KedoQuaternion(m), point, impactEffect, nullptr, true, true);
        if (emitter) {
            // Full intensity from a damage of 10 upwards; 3 gives 0.3.
            emitter->mIntensity = std::min(0.1f * damage, 1.0f);
            emitter->Release(); // the manager keeps it running
        }
    }
}

// Chooses the sound by the category of the object that was hit, with its loudness taken from the
// impulse.
void CraftPhysics::PlayCollisionSound(const GameObject* self, const GameObject* other, float impulse) {
    // Player 0's unit and its own team's units do not clatter against each other.
    const GameObject* player = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
    if (player && (self == player || other == player)) {
        const Rv_AiData* a = gGetAiData(self);
        const Rv_AiData* b = gGetAiData(other);
        // A team of 0 or less does not count as shared, so two such units are still heard.
        if (a && b && a->team > 0 && a->team == b->team) return;
    }
    const float loudness = std::fabs(impulse / 20.0f);
    // An impulse of 1 or less is silent. Written as a negated test, it also turns away a loudness
    // that is not a number.
    if (!(loudness > 0.05f)) return;
    SoundObject* sound = nullptr;
    const GameObjectClass* cls = other->GetClass();
    // An object without a class sounds like category 4.
    switch (cls ? cls->GetCategory() : 4) {
    case 1:
    case 2:
        sound = sounds[CraftClass::kCollideVehicle];
        break;
    case 3:
        sound = sounds[CraftClass::kCollideVrok];
        break;
    case 4:
        sound = sounds[CraftClass::kCollideProp];
        break;
    case 5:
        sound = sounds[CraftClass::kCollideTerrain];
        break;
    default:
        break;
    }
    // A sound still playing is left to finish, so repeated contacts do not restart it.
    if (sound && !sound->IsPlaying()) sound->Play(false, loudness);
}

void CraftPhysics::UpdateSounds() {
    for (int i = 0; i < CraftClass::kSoundSlots; ++i) {
        // The mask is an unsigned char, so it has room for eight slots; the bit of a later slot
        // would be 0 and could not be marked.
        const unsigned char bit = static_cast<unsigned char>(1u << i);
        if (quietSounds & bit) continue;
        SoundObject* sound = sounds[i];
        // An empty slot is marked quiet as well, so a sound put into it after the first update
        // would not be updated here.
        if (!sound || sound->NeverPlays()) {
            // Never playing, nothing to update: its kill only clears the live bit, once, and the slot
            // is not looked at again.
            if (sound && sound->IsLive()) sound->Kill();
            quietSounds |= bit;
            continue;
        }
        if (sound->IsPlaying())
            sound->Update();
        else
            sound->Kill(); // frees its voice
    }
    Physics::UpdateSounds();
}

// Only decides on the pain sound; the damage is not applied here. With a threshold of 5 and a
// delay of 2, a hit of 6 that plays at time 10 silences one at 11, and one at 12 can play again.
// Hits that are turned away do not restart the delay.
void CraftPhysics::ApplyHit(const KedoVector3&, const KedoVector3&, float damage) {
    const float now = gameSimWorld ? gameSimWorld->simTime : 0.0f;
    if (damage < painThreshold || now - lastPainTime < painDelay) return;
    lastPainTime = now;
    if (SoundObject* pain = sounds[CraftClass::kPain]) pain->Play(false, 1.0f);
}

// Stores a control value for the drive code and returns true if the channel was one of these;
// false leaves it to the caller.
bool CraftPhysics::ReadDriveChannel(unsigned int channel, MessagePort::Value value) {
    switch (channel) {
    case ControlChannel::kThrottle:
        throttle = MessagePort::ToFloat(value);
        return true;
    case ControlChannel::kStrafe:
        strafe = MessagePort::ToFloat(value);
        return true;
    case ControlChannel::kPitch:
        pitch = MessagePort::ToFloat(value);
        return true;
    case ControlChannel::kSteer:
        steer = MessagePort::ToFloat(value);
        return true;
    case ControlChannel::kFirePrimary:
    case ControlChannel::kFireSecondary:
    case ControlChannel::kFireSpecial:
        // Relies on the three fire channels being numbered in a row from kFirePrimary, which gives
        // the indexes 0, 1 and 2.
        buttons[channel - ControlChannel::kFirePrimary] = value != 0;
        return true;
    default:
        return false;
    }
}
