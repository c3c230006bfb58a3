// A craft class: its defaults, what it copies from its parent class and what it reads from its class
// file (physics, weapons, effects, status, turrets, parts, camera and AI). Building a unit from it is
// in CraftClassBuild.cpp.
#include "game/objects/units/CraftClass.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/skeleton/KedoMultiChannelSkeleton.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/ai/AiData.h"
#include "game/app/Controller.h"
#include "game/environment/Antenna.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/CraftPhysics.h"
#include "game/weapons/WeaponClass.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Turns a unit's class file into a class object that units can be built from. A new class first
// takes over its parent's values, then reads its own keys on top, so most keys left out of the
// file keep the inherited value. Node names are stored as CRCs, with 0 for none, and are looked up
// in the object tree when a unit is built. Once the keys are in, the template object gets its
// physics, AI data and controller, which are handed the finished values. Effects, sounds and
// destruction data are counted references that the destructor gives back.
KEDO_TYPE_DEFINE(CraftClass);

// The prototype at the root of the craft classes. CreateInstance passes the object it is called on
// as the parent, so the defaults set by the label constructor reach a class made from this one.
CraftClass gCraftClass("craft");

namespace {

constexpr const char* kClassSection = "[GameObjectClass]";
constexpr const char* kPhysicsSection = "[Physics]";
constexpr const char* kAnimationsSection = "[Animations]";
constexpr const char* kWeaponsSection = "[Weapons]";
constexpr const char* kEffectsSection = "[Effects]";
constexpr const char* kStatusSection = "[Status]";
constexpr const char* kTurretsSection = "[Turrets]";
constexpr const char* kCameraSection = "[Camera]";
constexpr const char* kPlayerSection = "[Player]";
constexpr const char* kAiSection = "[AI]";
constexpr const char* kInterfaceSection = "[Interface]";

// A quoted text read with a width one below its field, so an overlong value is cut to fit.
#define KEDO_TEXT(width) "\"%" #width "[^\"]\""

// These sizes are tied to the widths given to KEDO_TEXT: 63 characters and a terminator fill a
// name, 255 and a terminator fill a list. Change a size and its widths together, or a long value
// writes past its buffer.
constexpr int kNameSize = 64;
constexpr int kListSize = 256;

// With d at 0 the plane passes through the origin, so only the normal (x, y, z) has to be given.
KedoPlane Plane(float x, float y, float z) {
    KedoPlane plane;
    plane.x = x;
    plane.y = y;
    plane.z = z;
    plane.d = 0.0f;
    return plane;
}

// The CRC of a name, 0 for an empty one.
unsigned int NameCRC(const char* name) {
    // CRC 0 doubles as the mark for "no name": the build code tests for it and skips the slot, so
    // an empty text must not be hashed like a real name.
    return name[0] ? CalcStrCRC(name, 0) : 0;
}

// Splits the text at blanks into at most `count` name CRCs, filling slots from `first` on.
void FillList(unsigned int* slots, int first, int count, const char* text) {
    // Slots past the last word are left untouched, so callers clear the row first. With first 0,
    // the text "gunL gunR" writes slots 0 and 1 and leaves slot 2 as it was. Words beyond the last
    // slot are ignored.
    int slot = first;
    const char* p = text;
    while (*p && slot < count) {
        while (*p == ' ' || *p == '\t') ++p;
        // Blanks at the end of the text lead here with nothing left to read; without this check
        // they would add the CRC of an empty word as one more entry.
        if (!*p) break;
        char word[kNameSize];
        int n = 0;
        while (*p && *p != ' ' && *p != '\t') {
            // A word over 63 characters is cut, but the pointer still moves past its remaining
            // characters, so the tail is not taken for a separate word.
            if (n < kNameSize - 1) word[n++] = *p;
            ++p;
        }
        word[n] = '\0';
        slots[slot++] = CalcStrCRC(word, 0);
    }
}

} // namespace

// The first two normals have no y part and the last two no x part, so a1 and a2 act in the x-z
// plane, a3 and a4 in the y-z plane.
void SetLockPlanes(KedoPlane planes[4], float a1, float a2, float a3, float a4) {
    planes[0] = Plane(std::cos(a1), 0.0f, -std::sin(a1));
    planes[1] = Plane(-std::cos(a2), 0.0f, std::sin(a2));
    planes[2] = Plane(0.0f, -std::cos(a3), -std::sin(a3));
    planes[3] = Plane(0.0f, std::cos(a4), std::sin(a4));
}

CraftClass::CraftClass(const char* label) : GameObjectClass(label) {
    SetCategory(1);
    SetEffectsAtBuild(0);
    // Added to the flags the base constructor has set rather than replacing them. BuildTurrets
    // later reads the leveling flag and passes it on to each turret it makes.
    SetObjectFlags(GetObjectFlags() | OBJECT_FLAG_IMPORTANT | OBJECT_FLAG_APPLYLEVELING |
                   OBJECT_FLAG_WAITFORTURRET);
    // The default pattern sits in slot 0, the slot that attackPattern1 in a class file writes, so
    // a class giving that key replaces it and one without the key inherits it.
    aiParams.attackPatternNames[0] = CalcStrCRC("kamikaze", 0);
    aiParams.attackPatternValues[0] = -1.0f;
    SetLockPlanes(lockVolumes[0], 0.2f, 0.2f, 1.0f, 1.0f);
    SetLockPlanes(lockVolumes[1], 0.2f, 0.2f, 1.0f, 1.0f);
}

CraftClass::CraftClass(const char* name, const CraftClass& parent, const KedoFile& file)
    : GameObjectClass(name, parent, file) {
    // The order matters: the readers overwrite only what their keys give, so the parent's values
    // must be in place before them, and the physics is handed this class, so it is made after
    // them.
    CopyFromParent(parent);
    LoadSkeleton();
    ReadKeys(name, parent, file);
    if (GameObject* object = GetMesh()) {
        ReplaceTemplatePhysics(new (true) CraftPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
        auto* ai = new (true) Rv_AiData(object);
        // The object keeps its own reference to attached user data, so the one from creation is
        // released here and the object becomes the owner.
        object->AttachUserData(ai);
        ai->Release();
        if (aiProcess != 0) {
            // The inherited controller goes before the new one is looked up, so a process name
            // with no factory leaves the template without a controller. Build does it the other
            // way round for players.
            object->RemoveUserData(Controller::kUserDataId);
            // Only the CRC of the process name is stored, while the loader searches by text, so
            // the name is recovered first. A CRC with no recorded name becomes an empty text.
            const char* process = InvertCRC(aiProcess);
            if (Controller* controller =
                    ControllerLoader::FindItem(process ? process : "", object, &aiParams)) {
                object->AttachUserData(controller);
                controller->Release();
            }
        }
    }
    // The destruction keys come last; the debris defaults follow the size of the collision shape.
    Drop(destructionData);
    // CopyFromParent took a reference to the parent's destruction data; it has just been dropped,
    // and this class gets an object of its own so that loading does not write into the shared one.
    destructionData = new (true) DestructionData(nullptr);
    const GameObject* templ = GetMesh();
    const KedoCollision* shape = templ ? templ->GetCollision() : nullptr;
    // A class with no template object or no collision shape passes a radius of 0.
    LoadDestructionData(file, destructionData, shape ? shape->GetSphere().radius : 0.0f);
}

// Takes the parent's values as the starting point for ReadKeys. Skeleton, death animations, icon
// and the two interface weapon types are not copied: they are loaded or read anew for each class.
// Each counted pointer is held as it is copied, because parent and child both drop theirs on
// destruction. Weapon classes are plain pointers without a reference.
void CraftClass::CopyFromParent(const CraftClass& p) {
    eyePoint = p.eyePoint;
    collisionScale = p.collisionScale;
    std::memcpy(weaponHardpoints, p.weaponHardpoints, sizeof weaponHardpoints);
    std::memcpy(weaponFirePoints, p.weaponFirePoints, sizeof weaponFirePoints);
    std::memcpy(weaponClasses, p.weaponClasses, sizeof weaponClasses);
    std::memcpy(weaponTriggerGroups, p.weaponTriggerGroups, sizeof weaponTriggerGroups);
    std::memcpy(weaponCycleCounts, p.weaponCycleCounts, sizeof weaponCycleCounts);
    std::memcpy(weaponCycleIndexes, p.weaponCycleIndexes, sizeof weaponCycleIndexes);
    std::memcpy(weaponAnimNodes, p.weaponAnimNodes, sizeof weaponAnimNodes);
    std::memcpy(weaponAnims, p.weaponAnims, sizeof weaponAnims);
    Hold(groundEffect = p.groundEffect);
    groundEffectValue = p.groundEffectValue;
    damageEffectNode = p.damageEffectNode;
    Hold(damageEffect = p.damageEffect);
    Hold(impactEffect = p.impactEffect);
    for (int i = 0; i < kMaxTurrets; ++i) {
        turretNodes[i] = p.turretNodes[i];
        turretDescs[i] = p.turretDescs[i];
        turretAnimNodes[i] = p.turretAnimNodes[i];
        turretAnims[i] = p.turretAnims[i];
        turretAimNodes[i] = p.turretAimNodes[i];
    }
    for (int i = 0; i < kMaxRecoils; ++i) {
        recoilNodes[i] = p.recoilNodes[i];
        recoilDescs[i] = p.recoilDescs[i];
    }
    for (int i = 0; i < kMaxControls; ++i) {
        controlNodes[i] = p.controlNodes[i];
        controlDescs[i] = p.controlDescs[i];
    }
    for (int i = 0; i < kMaxAntennas; ++i) {
        antennaNodes[i] = p.antennaNodes[i];
        antennaLengths[i] = p.antennaLengths[i];
    }
    statusDesc = p.statusDesc;
    cameraInfo = p.cameraInfo;
    aiProcess = p.aiProcess;
    aiParams = p.aiParams;
    lockRangeNormal = p.lockRangeNormal;
    lockRangeZoomed = p.lockRangeZoomed;
    std::memcpy(lockVolumes, p.lockVolumes, sizeof lockVolumes);
    zoomFactor = p.zoomFactor;
    Hold(destructionData = p.destructionData);
    collisionDamageMultiplier = p.collisionDamageMultiplier;
    Hold(deathAnimationSound = p.deathAnimationSound);
    for (int i = 0; i < kSoundSlots; ++i) Hold(sounds[i] = p.sounds[i]);
    painThreshold = p.painThreshold;
    painDelay = p.painDelay;
}

void CraftClass::LoadSkeleton() {
    skeleton = LoadClassSkeleton();
}

void CraftClass::ReadKeys(const char* name, const CraftClass& parent, const KedoFile& file) {
    char text[kNameSize] = "";
    if (file.ReadSectionToken(kClassSection, "eyePoint", " = " KEDO_TEXT(63), text) > 0)
        eyePoint = CalcStrCRC(text, 0);
    float value = 0.0f;
    // The key is a multiple of the default scale: 1 gives 0.0025 and 2 gives 0.005. The parent's
    // copied value is already scaled, so the factor is applied only to a number just read.
    if (file.ReadSectionToken(kPhysicsSection, "collisionScale", " = %f", &value) > 0)
        collisionScale = value * 0.0025f;

    // Gaps in the numbering are allowed, and the entries found are packed together: with only
    // animDeath1 and animDeath3 present, slots 0 and 1 are filled and the count is 2.
    for (int n = 1; n <= kMaxDeathAnims; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "animDeath%d", n);
        if (file.ReadSectionToken(kAnimationsSection, key, " = " KEDO_TEXT(63), text) <= 0) continue;
        deathAnims[deathAnimCount++] = GetAnimations().FindItem(int(CalcLowerCRC(text, 0)));
    }

    if (file.ReadSectionToken(kPhysicsSection, "deathAnimationSound", " = " KEDO_TEXT(63), text) > 0) {
        // Gives back the reference taken in CopyFromParent; overwriting the pointer without this
        // would leave the parent's sound held for good.
        Drop(deathAnimationSound);
        if (text[0]) deathAnimationSound = SoundEngine::GetSound(text, false, true);
    }

    ReadWeapons(file);
    ReadEffects(file);
    ReadStatus(file);
    ReadTurrets(file);
    file.ReadSectionToken(kPhysicsSection, "collisionDamageMultiplier", " = %f", &collisionDamageMultiplier);
    ReadParts(file);
    ReadCamera(file);
    ReadAi(file);

    // The order must match the SoundSlot enum, since the same index picks the key here and the
    // entry in sounds.
    static const char* const kSoundKeys[kSoundSlots] = {"collideVehicleSound", "collideTerrainSound",
                                                        "collideVrokSound", "collidePropSound", "painSound"};
    for (int i = 0; i < kSoundSlots; ++i) {
        // This drops only the reference this class took when copying. The parent still holds its
        // own, which keeps parent.sounds[i] usable as the base for the new entry on the next line.
        Drop(sounds[i]);
        sounds[i] = new SoundClass(name, parent.sounds[i], kSoundKeys[i], file);
    }
    file.ReadSectionToken(kPhysicsSection, "painThreshold", " = %f", &painThreshold);
    file.ReadSectionToken(kPhysicsSection, "painDelay", " = %f", &painDelay);

    // The icon is not inherited: a class without the key has none, and GetUnitIcon then returns
    // null. The width of 31 leaves room for the terminator in the 32-byte field.
    icon[0] = '\0';
    file.ReadSectionToken(kInterfaceSection, "icon", " = " KEDO_TEXT(31), icon);
    // The scan writes a whole int, so it goes through a local instead of straight into the
    // one-byte field. Values wrap at 256, so 256 would be stored as 0.
    int type = 0;
    if (file.ReadSectionToken(kInterfaceSection, "secondaryWeaponType", " = %i", &type) > 0)
        secondaryWeaponType = static_cast<unsigned char>(type);
    type = 0;
    if (file.ReadSectionToken(kInterfaceSection, "specialWeaponType", " = %i", &type) > 0)
        specialWeaponType = static_cast<unsigned char>(type);
}

// The number in the key fixes the slot, so weaponObj3 fills index 2 even if weaponObj2 is missing.
// A missing key keeps the parent's slot, while a key that is found replaces the whole slot.
void CraftClass::ReadWeapons(const KedoFile& file) {
    for (int n = 1; n <= kMaxWeapons; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "weaponObj%d", n);
        char hardpoint[kNameSize] = "", weapon[kNameSize] = "";
        char firePoints[kListSize] = "", animNodes[kListSize] = "", anims[kListSize] = "";
        // Declared inside the loop so that each entry starts from empty texts and zeros. An entry
        // that stops early then gets these values for the rest, not those of the entry before; one
        // giving just a hardpoint ends up with no weapon class.
        int group = 0, cycleCount = 0, cycleIndex = 0;
        if (file.ReadSectionToken(kWeaponsSection, key,
                                  " = " KEDO_TEXT(63) " " KEDO_TEXT(63) " %d %d %d " KEDO_TEXT(
                                      255) " " KEDO_TEXT(255) " " KEDO_TEXT(255),
                                  hardpoint, weapon, &group, &cycleCount, &cycleIndex, firePoints, animNodes,
                                  anims) <= 0)
            continue;
        const int i = n - 1;
        weaponHardpoints[i] = NameCRC(hardpoint);
        // A weapon entry naming a class that cannot be found mounts nothing.
        weaponClasses[i] = weapon[0] ? KedoCast<WeaponClass>(GameObjectClass::Find(weapon)) : nullptr;
        weaponTriggerGroups[i] = group;
        weaponCycleCounts[i] = cycleCount;
        weaponCycleIndexes[i] = cycleIndex;
        std::memset(weaponFirePoints[i], 0, sizeof weaponFirePoints[i]);
        // The hardpoint is the fire point by default. FillList then starts at slot 0 as well, so a
        // list replaces it: no list leaves the hardpoint alone, "tipA tipB" gives exactly those
        // two.
        weaponFirePoints[i][0] = weaponHardpoints[i];
        FillList(weaponFirePoints[i], 0, kMaxFirePoints, firePoints);
        // FillList leaves unused slots alone, so the inherited row is cleared first; otherwise a
        // shorter list would keep the tail of the parent's longer one.
        std::memset(weaponAnimNodes[i], 0, sizeof weaponAnimNodes[i]);
        FillList(weaponAnimNodes[i], 0, kMaxFirePoints, animNodes);
        std::memset(weaponAnims[i], 0, sizeof weaponAnims[i]);
        FillList(weaponAnims[i], 0, kMaxFirePoints, anims);
    }
}

void CraftClass::ReadEffects(const KedoFile& file) {
    char node[kNameSize] = "", emitter[kNameSize] = "";
    groundEffectValue = 10.0f;
    if (file.ReadSectionToken(kEffectsSection, "groundEffect", " = " KEDO_TEXT(63) " %f", emitter,
                              &groundEffectValue) > 0) {
        Drop(groundEffect);
        groundEffect = ParticleEmitterDesc::Get(emitter);
    }
    // The buffer still holds the ground effect's name if that key was found; cleared, it cannot be
    // taken as the emitter of a damage entry that gives only a node.
    emitter[0] = '\0';
    if (file.ReadSectionToken(kEffectsSection, "damageEffect", " = " KEDO_TEXT(63) " " KEDO_TEXT(63), node,
                              emitter) > 0) {
        damageEffectNode = CalcStrCRC(node, 0);
        Drop(damageEffect);
        damageEffect = ParticleEmitterDesc::Get(emitter);
    }
    if (file.ReadSectionToken(kEffectsSection, "impactEffect", " = " KEDO_TEXT(63), emitter) > 0) {
        Drop(impactEffect);
        impactEffect = ParticleEmitterDesc::Get(emitter);
    }
}

void CraftClass::ReadStatus(const KedoFile& file) {
    StatusDesc& s = statusDesc;
    StatusData::ReadKeys(file, s);
    file.ReadSectionToken(kStatusSection, "impact", " = %f", &s.impact);
    float maxDamage = 0.0f;
    if (file.ReadSectionToken(kStatusSection, "impactMaxDamage", " = %f", &maxDamage) > 0) {
        // The file gives a maximum but its reciprocal is stored, so 50 becomes a scale of 0.02.
        // Zero, negative and tiny values count as 1, which avoids dividing by zero.
        if (maxDamage < 0.0001f) maxDamage = 1.0f;
        s.impactScale = 1.0f / maxDamage;
    }
}

// Fills the slots in sequence from three numbered series, trying a plain turret first, then a
// head, then a ground-speed turret. With turretObj1, turretObj2 and headObj1 the slots 0, 1 and 2
// are used in that order. A gap ends its series: without turretObj1, turretObj2 is never reached.
// Slots left over keep the parent's turrets.
void CraftClass::ReadTurrets(const KedoFile& file) {
    // Each kind of entry keeps its own number, which advances only when its key is found.
    static const char* const kKinds[3] = {"turretObj%d", "headObj%d", "groundSpeedTurretObj%d"};
    int next[3] = {1, 1, 1};
    for (int slot = 0; slot < kMaxTurrets; ++slot) {
        char node[kNameSize] = "", animNode[kNameSize] = "", anim[kNameSize] = "", aim[kNameSize] = "";
        float v[6] = {};
        int kind = -1;
        for (int k = 0; k < 3 && kind < 0; ++k) {
            char key[40];
            std::snprintf(key, sizeof key, kKinds[k], next[k]);
            if (file.ReadSectionToken(kTurretsSection, key,
                                      " = " KEDO_TEXT(63) " %f %f %f %f %f %f " KEDO_TEXT(63) " " KEDO_TEXT(
                                          63) " " KEDO_TEXT(63),
                                      node, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], animNode, anim,
                                      aim) > 0) {
                kind = k;
                ++next[k];
            }
        }
        if (kind < 0) continue;
        turretNodes[slot] = NameCRC(node);
        turretAnimNodes[slot] = NameCRC(animNode);
        turretAnims[slot] = NameCRC(anim);
        turretAimNodes[slot] = NameCRC(aim);
        TurretDesc& desc = turretDescs[slot];
        // For numbers 10 20 30 40 5 6 this stores 10 and 20 in values 0 and 1, 30 and 40 in values
        // 3 and 4, and 5 and 6 as the ground-speed pair.
        if (kind == 2) {
            // A ground-speed turret's numbers skip the third and sixth values, which stay as they were.
            desc.values[0] = v[0];
            desc.values[1] = v[1];
            desc.values[3] = v[2];
            desc.values[4] = v[3];
            desc.groundSpeedValues[0] = v[4];
            desc.groundSpeedValues[1] = v[5];
            desc.groundSpeed = 1;
        } else {
            for (int i = 0; i < 6; ++i) desc.values[i] = v[i];
            if (kind == 1) {
                desc.head = 1;
                desc.notHead = 0;
            }
        }
    }
}

// Recoil parts, turret controllers and antennas go by the number in their key, so gaps are allowed
// and a missing entry keeps what the parent had in that slot.
void CraftClass::ReadParts(const KedoFile& file) {
    for (int n = 1; n <= kMaxRecoils; ++n) {
        char key[32], node[kNameSize] = "";
        std::snprintf(key, sizeof key, "recoilObj%d", n);
        // A new description for each entry: a number left out of the line falls back to the type's
        // default instead of the parent's value or the previous entry's.
        RecoilDesc desc;
        if (file.ReadSectionToken(kTurretsSection, key, " = " KEDO_TEXT(63) " %f %f", node, &desc.distance,
                                  &desc.recovery) <= 0)
            continue;
        recoilNodes[n - 1] = NameCRC(node);
        recoilDescs[n - 1] = desc;
    }
    for (int n = 1; n <= kMaxControls; ++n) {
        char key[32], node[kNameSize] = "";
        std::snprintf(key, sizeof key, "controlObj%d", n);
        TurretControllerDesc desc;
        float* v = desc.values;
        if (file.ReadSectionToken(kTurretsSection, key, " = " KEDO_TEXT(63) "%f %f %f %f %f", node, &v[0],
                                  &v[1], &v[2], &v[3], &v[4]) <= 0)
            continue;
        controlNodes[n - 1] = NameCRC(node);
        controlDescs[n - 1] = desc;
    }
    for (int n = 1; n <= kMaxAntennas; ++n) {
        char key[32], node[kNameSize] = "";
        std::snprintf(key, sizeof key, "antenna%d", n);
        float length = 0.0f;
        if (file.ReadSectionToken(kPhysicsSection, key, " = " KEDO_TEXT(63) " %f", node, &length) <= 0)
            continue;
        antennaNodes[n - 1] = NameCRC(node);
        antennaLengths[n - 1] = length;
    }
}

void CraftClass::ReadCamera(const KedoFile& file) {
    CameraInfo& c = cameraInfo;
    file.ReadSectionToken(kCameraSection, "offsetX", " = %f", &c.offsetX);
    file.ReadSectionToken(kCameraSection, "offsetY", " = %f", &c.offsetY);
    file.ReadSectionToken(kCameraSection, "offsetZ", " = %f", &c.offsetZ);
    file.ReadSectionToken(kCameraSection, "distance", " = %f", &c.distance);
    file.ReadSectionToken(kCameraSection, "angle", " = %f", &c.angle);
    file.ReadSectionToken(kCameraSection, "eyeRatio", " = %f", &c.eyeRatio);
    file.ReadSectionToken(kCameraSection, "positionTension", " = %f", &c.positionTension);
    // The shared turn tension must be read before the separate keys so that they can override it:
    // turnTension 4 with yawTension 6 ends as yaw 6 and pitch 4.
    float tension = 0.0f;
    if (file.ReadSectionToken(kCameraSection, "turnTension", " = %f", &tension) > 0)
        c.yawTension = c.pitchTension = tension;
    file.ReadSectionToken(kCameraSection, "yawTension", " = %f", &c.yawTension);
    file.ReadSectionToken(kCameraSection, "pitchTension", " = %f", &c.pitchTension);

    file.ReadSectionToken(kPlayerSection, "zoomFactor", " = %f", &zoomFactor);
    file.ReadSectionToken(kPlayerSection, "lockRangeNormal", " = %f", &lockRangeNormal);
    file.ReadSectionToken(kPlayerSection, "lockRangeZoomed", " = %f", &lockRangeZoomed);
    static const char* const kAngleKeys[2] = {"lockAngleNormal", "lockAngleZoomed"};
    for (int set = 0; set < 2; ++set) {
        // One key sets all four angles. Any that the line leaves out count as 0 and do not keep
        // the parent's planes. Set 0 is the normal volume and set 1 the zoomed one, as
        // GetLockVolume indexes them.
        float a[4] = {};
        if (file.ReadSectionToken(kPlayerSection, kAngleKeys[set], " = %f %f %f %f", &a[0], &a[1], &a[2],
                                  &a[3]) > 0)
            SetLockPlanes(lockVolumes[set], a[0], a[1], a[2], a[3]);
    }
}

void CraftClass::ReadAi(const KedoFile& file) {
    char text[kNameSize] = "";
    if (file.ReadSectionToken(kClassSection, "aiProcess", " = " KEDO_TEXT(63), text) > 0)
        aiProcess = NameCRC(text);
    file.ReadSectionToken(kAiSection, "engageRange", " = %d", &aiParams.engageRange);
    file.ReadSectionToken(kAiSection, "defendRange", " = %d", &aiParams.defendRange);
    file.ReadSectionToken(kAiSection, "minPrimaryFiringRange", " = %d", &aiParams.minPrimaryFiringRange);
    file.ReadSectionToken(kAiSection, "maxPrimaryFiringRange", " = %d", &aiParams.maxPrimaryFiringRange);
    file.ReadSectionToken(kAiSection, "minSecondaryFiringRange", " = %d", &aiParams.minSecondaryFiringRange);
    file.ReadSectionToken(kAiSection, "maxSecondaryFiringRange", " = %d", &aiParams.maxSecondaryFiringRange);
    // This key writes the same field as maxPrimaryFiringRange and is read after it, so it wins
    // when a file has both.
    file.ReadSectionToken(kAiSection, "firingRange", " = %d", &aiParams.maxPrimaryFiringRange);
    int flag = 0;
    if (file.ReadSectionToken(kAiSection, "explicitSecondary", " = %d", &flag) > 0)
        aiParams.explicitSecondary = static_cast<unsigned char>(flag);
    for (int n = 1; n <= CraftAiParams::kMaxAttackPatterns; ++n) {
        char key[32], pattern[kNameSize] = "";
        std::snprintf(key, sizeof key, "attackPattern%d", n);
        float value = 0.0f;
        int count = 0;
        if (file.ReadSectionToken(kAiSection, key, " = " KEDO_TEXT(63) " %f %d", pattern, &value, &count) <=
            0)
            continue;
        aiParams.attackPatternNames[n - 1] = NameCRC(pattern);
        aiParams.attackPatternValues[n - 1] = value;
        aiParams.attackPatternCounts[n - 1] = count;
    }
}

// Drops what CopyFromParent held or the loaders created. Weapon classes and death animations are
// left out because the class keeps them as plain pointers.
CraftClass::~CraftClass() {
    Drop(skeleton);
    Drop(impactEffect);
    Drop(damageEffect);
    Drop(groundEffect);
    Drop(destructionData);
    Drop(deathAnimationSound);
    for (SoundClass*& entry : sounds) Drop(entry);
}

GameObjectClass* CraftClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new CraftClass(name, *this, file);
}

const WeaponClass* CraftClass::GetWeaponClass(int i) const {
    // An index out of range and an empty slot both give null, so callers need only the one check.
    return i >= 0 && i < kMaxWeapons ? weaponClasses[i] : nullptr;
}

WeaponClass* CraftClass::GetWeaponClass(int i) {
    return i >= 0 && i < kMaxWeapons ? weaponClasses[i] : nullptr;
}

unsigned int CraftClass::GetHardpointName(int i) const {
    return i >= 0 && i < kMaxWeapons ? weaponHardpoints[i] : 0;
}

KedoSurface* CraftClass::GetUnitIcon() {
    // Without a video device there is nothing to create the surface with, so a class that has an
    // icon still returns null then.
    if (!icon[0] || !KedoCamera::mVideo) return nullptr;
    return KedoCamera::mVideo->UseSurface(icon, SURFACE_CONTEXT{});
}
