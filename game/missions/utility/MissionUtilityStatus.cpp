// The script API's calls on one unit's status, flags, weapons and movement tuning.
#include "engine/core/KedoCRC.h"
#include "game/ai/AiData.h"
#include "game/ai/world/Rv_Controller.h"
#include "game/app/Controller.h"
#include "game/app/Team.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/WeaponPhysics.h"

#include <algorithm>
#include <cstring>

namespace {

// The first flag byte of a physics body: apply dynamics, then the two collision switches.
constexpr unsigned int kApplyDynamicsBit = KedoTransform::kActive;
constexpr unsigned int kCollisionGeneratorBit = KedoTransform::kDynamic;
constexpr unsigned int kCollisionRecipientBit = KedoTransform::kCollidable;
// Set means off the radar, despite the name: SetOnRadar passes the opposite of its argument, and
// the hidden bit below works the same way.
constexpr unsigned int kRadarBit = 0x1;
constexpr unsigned int kHiddenBit = 0x2;

// Callers must check the result, as a handle may name no unit or a unit without status data.
StatusData* StatusOf(int handle) {
    return StatusData::Get(MissionUtility::GetPointer(handle));
}

// Limited from above only. With a maximum of 200, a value of 500 is stored as 200, while -5 is
// stored as it is. The kind indexes both arrays unchecked, so it must be one of the StatusData
// constants.
void SetAmmo(int handle, int kind, float value) {
    if (StatusData* status = StatusOf(handle)) status->ammo[kind] = std::min(value, status->maxAmmo[kind]);
}

void SetFlag(int handle, unsigned int bit, bool set) {
    GameObject* object = MissionUtility::GetPointer(handle);
    if (!object) return;
    // The whole word is read and written back, so flags other than the given bit keep their state.
    const unsigned int flags = object->GetObjectFlags();
    object->SetObjectFlags(set ? flags | bit : flags & ~bit);
}

// Calls f on every weapon of the unit whose class is named weapon: the objects on the output ports
// of kind weapon of its controller, in port order.
template <class F>
void ForEachWeapon(int handle, const char* weapon, F f) {
    const Controller* controller = MissionUtility::GetController(MissionUtility::GetPointer(handle));
    // The name is tested here because it is hashed just below.
    if (!controller || !weapon) return;
    const unsigned int crc = CalcStrCRC(weapon, 0);
    for (auto* node = controller->GetOutputs().GetFirst(); node; node = node->Next()) {
        const MessagePort* port = node->GetValue();
        if (!port || port->GetType() != PORT_WEAPON || !port->GetObject()) continue;
        KedoTransform* body = port->GetObject()->GetTransform();
        // Only a body of the weapon type may be cast; other objects on a weapon port are passed
        // over.
        if (!body || !body->IsTypeID(WeaponPhysics::rtti)) continue;
        auto* physics = static_cast<WeaponPhysics*>(body);
        // Names are compared by CRC. The loop goes on after a match, so a unit carrying two
        // weapons of one class has both changed.
        if (physics->GetClass() && physics->GetClass()->GetNameCRC() == crc) f(*physics);
    }
}

// Damage through the status data's rules, with the given protections lifted for the call; a unit
// that has exploded, now or before, is reported as its own kill.
template <class Apply>
void Damage(GameObject* unit, bool liftSwitch, Apply apply) {
    // Both protections are saved before either is lifted, and written back last, so whatever apply
    // does to them is undone where they were lifted.
    StatusData* status = StatusData::Get(unit);
    if (!status) return;
    const float timer = status->invincibleTime;
    const bool protectedBefore = status->isProtected;
    // Asked once and kept, so that the timer is restored exactly when it was overwritten, even if
    // the mode were to change during the call.
    const bool multiplayer = MultiplayerManager::IsEnabled();
    // In multiplayer a running invincibility timer does not stop script damage. Elsewhere it is
    // left running and still protects.
    if (multiplayer) status->invincibleTime = -1.0f;
    if (liftSwitch) status->isProtected = false;
    apply(*status);
    // Tested after the damage with no look at the state before it, so a unit that exploded earlier
    // is reported again on each call.
    if (status->IsExploded()) StatusData::RegisterKill(unit, unit);
    if (multiplayer) status->invincibleTime = timer;
    if (liftSwitch) status->isProtected = protectedBefore;
}

} // namespace

// The handle is tried as a unit first and as a team second. For a unit the class is also told of
// the change, so that the damage state follows the hull.
void MissionUtility::SetCurHealth(int handle, float value) {
    GameObject* unit = GetPointer(handle);
    if (!unit) {
        if (Team* team = GetTeamPointer(handle)) team->SetCurHealth(value);
        return;
    }
    StatusData* status = StatusData::Get(unit);
    if (!status) return;
    // Read before SetHull, because the class is given the new and the old fraction. Going from 100
    // to 60 with a maximum of 100 passes 0.6 and 1.0.
    const float old = status->hull;
    status->SetHull(value);
    // Without a maximum there is no fraction to form, so the hull is set but the class is not
    // told.
    if (const GameObjectClass* cls = unit->GetClass(); cls && status->maxHull != 0.0f) {
        cls->UpdateDamageState(unit, status->hull / status->maxHull, old / status->maxHull);
    }
}

// Only the maximum is written: a hull above it is not lowered, and the damage state is not
// updated. Team handles are ignored.
void MissionUtility::SetMaxHealth(int handle, float value) {
    if (StatusData* status = StatusOf(handle)) status->maxHull = value;
}

// A handle without status data gives 0, which a script cannot tell from a hull at 0. Team handles
// also end up here, as only the setter falls back to teams.
float MissionUtility::GetCurHealth(int handle) {
    const StatusData* status = StatusOf(handle);
    return status ? status->hull : 0.0f;
}

float MissionUtility::GetMaxHealth(int handle) {
    const StatusData* status = StatusOf(handle);
    return status ? status->maxHull : 0.0f;
}

void MissionUtility::SetCurShield(int handle, float value) {
    if (StatusData* status = StatusOf(handle)) status->SetShield(value);
}

void MissionUtility::SetMaxShield(int handle, float value) {
    if (StatusData* status = StatusOf(handle)) status->SetMaxShield(value);
}

float MissionUtility::GetMaxShield(int handle) {
    const StatusData* status = StatusOf(handle);
    return status ? status->maxShield : 0.0f;
}

void MissionUtility::SetCurPrimaryAmmo(int handle, float value) {
    SetAmmo(handle, StatusData::kPrimary, value);
}

void MissionUtility::SetCurSecondaryAmmo(int handle, float value) {
    SetAmmo(handle, StatusData::kSecondary, value);
}

void MissionUtility::SetCurSpecialAmmo(int handle, float value) {
    SetAmmo(handle, StatusData::kSpecial, value);
}

// Damage by handle goes through the isProtected switch, which is back in place when the call
// returns.
void MissionUtility::DamageObject(int handle, float hullDamage, float shieldDamage) {
    if (GameObject* unit = GetPointer(handle)) {
        Damage(unit, true, [&](StatusData& status) { status.ApplyDamage(hullDamage, shieldDamage); });
    }
}

// Unlike damage by handle, this leaves the isProtected switch in force and skips objects that are
// not live. The single amount goes to the one-argument ApplyDamage, which takes no separate shield
// figure.
void MissionUtility::DamageObjectPtr(GameObject* object, float damage) {
    if (object && object->IsLive()) {
        Damage(object, false, [&](StatusData& status) { status.ApplyDamage(damage); });
    }
}

bool MissionUtility::DidPlayerShootMe(int handle) {
    const Rv_AiData* ai = gGetAiData(GetPointer(handle));
    return ai && ai->GetPlayerShotMe(GetTime());
}

int MissionUtility::GetWhoShotMe(int handle) {
    const Rv_AiData* ai = gGetAiData(GetPointer(handle));
    return ai ? ai->lastAttacker : 0;
}

// The count is word 1 of player 0's record. It is 0 when no statistics function is installed or
// when that function reports failure.
int MissionUtility::GetPlayerShotCount() {
    uint32_t record[kStatisticsWords] = {};
    if (!sGetStatistics || !sGetStatistics(0, record)) return 0;
    return int(record[1]);
}

int MissionUtility::GetPlayerKillCount() {
    uint32_t record[kStatisticsWords] = {};
    if (!sGetStatistics || !sGetStatistics(0, record)) return 0;
    return int(record[3]);
}

void MissionUtility::SetPlayerKillCount(int count) {
    uint32_t record[kStatisticsWords] = {};
    // The record is written back whole, so it must be read first. Were a failed read ignored, the
    // zeros above would wipe the other words.
    if (!sGetStatistics || !sSetStatistics || !sGetStatistics(0, record)) return;
    record[3] = uint32_t(count);
    sSetStatistics(0, record);
}

void MissionUtility::DisableKillCount() {
    if (sDisableKillCount) sDisableKillCount();
}

void MissionUtility::SetImportantFlag(int handle, bool on) {
    if (GameObject* unit = GetPointer(handle)) PhysicsManager::Get()->SetImportantFlag(unit, on);
}

void MissionUtility::SetApplyDynamics(int handle, bool on) {
    GameObject* unit = GetPointer(handle);
    if (!unit) return;
    Physics* body = unit->GetPhysics();
    const unsigned int flags = body->GetFlags();
    body->SetFlags(on ? flags | kApplyDynamicsBit : flags & ~kApplyDynamicsBit);
}

void MissionUtility::SetOnRadar(int handle, bool on) {
    SetFlag(handle, kRadarBit, !on);
}

void MissionUtility::SetVisible(int handle, bool on) {
    SetFlag(handle, kHiddenBit, !on);
}

// Both switches are cleared first, and turning collision on gives back only those the unit's class
// allows. A unit whose class has neither stays without collision even after on.
void MissionUtility::SetCollidable(int handle, bool on) {
    GameObject* unit = GetPointer(handle);
    if (!unit) return;
    Physics* body = unit->GetPhysics();
    unsigned int flags = body->GetFlags() & ~(kCollisionGeneratorBit | kCollisionRecipientBit);
    if (on) {
        const GameObjectClass* cls = unit->GetClass();
        if (cls && cls->GetCollisionGenerator()) flags |= kCollisionGeneratorBit;
        if (cls && cls->GetCollisionRecipient()) flags |= kCollisionRecipientBit;
    }
    body->SetFlags(flags);
}

void MissionUtility::SetWeaponOrd(int handle, const char* weapon, const char* ordnance) {
    GameObjectClass* cls = ordnance ? ClassLoader::GetLoader()->FindItem(ordnance) : nullptr;
    // The loader finds classes of other kinds by name too, so a name such as that of a tank is
    // turned away here before it can be loaded into a weapon.
    if (!cls || !cls->IsTypeID(CalcLowerCRC("OrdnanceClass", 0))) return;
    ForEachWeapon(handle, weapon, [cls](WeaponPhysics& w) { w.SetOrdnance(cls); });
}

void MissionUtility::SetWeaponPitch(int handle, const char* weapon, float value) {
    ForEachWeapon(handle, weapon, [value](WeaponPhysics& w) { w.SetVariancePitch(value); });
}

void MissionUtility::SetWeaponYaw(int handle, const char* weapon, float value) {
    ForEachWeapon(handle, weapon, [value](WeaponPhysics& w) { w.SetVarianceYaw(value); });
}

// The field belongs to Rv_Controller, so a unit driven by another kind of controller is left as it
// is.
void MissionUtility::SetFireSpecial(int handle, bool allow) {
    Controller* controller = MissionUtility::GetController(GetPointer(handle));
    if (controller && controller->IsTypeID(Rv_Controller::rtti))
        static_cast<Rv_Controller*>(controller)->fireSpecial = allow;
}

// Like SetCurHealth, this also accepts a team's handle. A handle that names a unit never reaches
// the team branch.
void MissionUtility::SetVelocForward(int handle, float value) {
    if (GameObject* unit = GetPointer(handle)) {
        unit->GetPhysics()->SetVelocForward(value);
    } else if (Team* team = GetTeamPointer(handle)) {
        team->SetVelocForward(value);
    }
}

// Makes one setter that passes its value to the Physics method of the same name, so a new entry
// needs that method there and a declaration in MissionUtility. These setters ignore team handles,
// which is why SetVelocForward is written out by hand.
#define KEDO_SCRIPT_TUNING(Name)                                                                             \
    void MissionUtility::Set##Name(int handle, float value) {                                                \
        if (GameObject* unit = GetPointer(handle)) unit->GetPhysics()->Set##Name(value);                     \
    }
KEDO_SCRIPT_TUNING(VelocReverse)
KEDO_SCRIPT_TUNING(VelocVertical)
KEDO_SCRIPT_TUNING(VelocVerticalFly)
KEDO_SCRIPT_TUNING(VelocMinimumFly)
KEDO_SCRIPT_TUNING(VelocNeutralFly)
KEDO_SCRIPT_TUNING(VelocMaximumFly)
KEDO_SCRIPT_TUNING(TakeoffAltitude)
KEDO_SCRIPT_TUNING(MaxAltitude)
KEDO_SCRIPT_TUNING(Altitude)
KEDO_SCRIPT_TUNING(AccelThrust)
KEDO_SCRIPT_TUNING(AlphaSteer)
#undef KEDO_SCRIPT_TUNING
