/*
 * Builds hover classes from class files, starting from one of two global prototypes.
 * CreateInstance makes a child that begins with its parent's tuning and animations, then lets the
 * file override them. The animations are rebased after reading, and the template's physics comes
 * last because it is built from the finished class. Each class holds its own references to its
 * animations and sounds until its destructor lets them go.
 */
#include "game/objects/units/hover/HoverCraftClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/hover/HoverPhysics.h"
#include "game/objects/units/hover/HoverPoseGrid.h"

KEDO_TYPE_DEFINE(HoverCraftClass);

HoverCraftClass gHoverCraft("hover");
HoverCraftClass gRv_HoverCraftClass("Rv_Hover");

const char* const HoverCraftClass::kSoundKeys[kSoundEntries] = {"engineSound", "moveSound", "startSound",
                                                                "boostSound", "endSound"};

namespace {

constexpr const char* kPhysicsSection = "[Physics]";
constexpr const char* kAnimationsSection = "[Animations]";

struct TuningKey {
    const char* key;
    float HoverTuning::*field;
};
#define KEDO_HOVER_KEY(name, value) {#name, &HoverTuning::name},
// The table is generated from KEDO_HOVER_TUNING, so a value added there is read from the file
// under its field name. The "%f" in ReadTuning relies on each field being a float.
constexpr TuningKey kTuningKeys[] = {KEDO_HOVER_TUNING(KEDO_HOVER_KEY)};
#undef KEDO_HOVER_KEY

} // namespace

HoverCraftClass::HoverCraftClass(const char* label) : CraftClass(label) {}

HoverCraftClass::HoverCraftClass(const char* name, const HoverCraftClass& parent, const KedoFile& file)
    : CraftClass(name, parent, file), tuning(parent.tuning) {
    Hold(animLoop = parent.animLoop);
    Hold(animFin = parent.animFin);
    Hold(animMove = parent.animMove);
    ReadTuning(file);
    // Each sound entry is built on the parent's entry for the same key, which is null when the
    // parent is a prototype.
    for (int i = 0; i < kSoundEntries; ++i)
        sounds[i] = new SoundClass(name, parent.sounds[i], kSoundKeys[i], file);
    ReadAnimations(file);
    RebaseAnimations();
    if (GameObject* object = GetMesh())
        ReplaceTemplatePhysics(new (true) HoverPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

HoverCraftClass::~HoverCraftClass() {
    for (SoundClass*& entry : sounds) {
        if (entry) entry->Release();
        entry = nullptr;
    }
    Drop(animLoop);
    Drop(animFin);
    Drop(animMove);
}

void HoverCraftClass::ReadTuning(const KedoFile& file) {
    for (const TuningKey& entry : kTuningKeys) {
        file.ReadSectionToken(kPhysicsSection, entry.key, " = %f", &(tuning.*entry.field));
        // Only a side acceleration below 0 (none given) falls back to the thrust.
        if (entry.field == &HoverTuning::rollStrafeFly) {
            // This runs in mid-loop, once rollStrafeFly has been read, so the thrust and strafe
            // keys must stand before it in the table. With a thrust of 25, a strafe of -2 becomes
            // 25, while 0 stays 0.
            if (tuning.accelStrafe < 0.0f) tuning.accelStrafe = tuning.accelThrust;
            if (tuning.accelStrafeFly < 0.0f) tuning.accelStrafeFly = tuning.accelThrustFly;
        }
    }
}

void HoverCraftClass::ReadAnimations(const KedoFile& file) {
    struct {
        const char* key;
        KedoAnimation** slot;
    } const keys[] = {{"animLoop", &animLoop}, {"animFin", &animFin}, {"animMove", &animMove}};
    for (const auto& entry : keys) {
        // The scan stores up to 127 characters and a terminator, so the buffer needs at least 128.
        // When the key is missing, the animation inherited from the parent stays.
        char text[kFileNameSize] = "";
        if (file.ReadSectionToken(kAnimationsSection, entry.key, " = \"%127[^\"]\"", text) <= 0) continue;
        Drop(*entry.slot);
        Hold(*entry.slot = GetAnimations().FindItem(int(CalcLowerCRC(text, 0))));
    }
}

void HoverCraftClass::RebaseAnimations() {
    const char* name = GetName() ? GetName() : "?";
    // The move animation is laid onto the grid's neutral pose, and the grid onto the loop; both are
    // rebased from the originals before either changes.
    KedoAnimation* move =
        animMove && animFin ? HoverPoseGrid::RebaseMove(*animMove, *animFin, name) : nullptr;
    // A grid without a loop is left alone, because its poses are then used as absolute ones.
    KedoAnimation* fin = animFin && animLoop ? HoverPoseGrid::RebaseFin(*animFin, name) : nullptr;
    // The copy goes in without a Hold: its first reference passes to the slot, and the destructor
    // drops it. A null result leaves the slot as it was.
    if (move) {
        Drop(animMove);
        animMove = move;
    }
    if (fin) {
        Drop(animFin);
        animFin = fin;
    }
}

GameObjectClass* HoverCraftClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new HoverCraftClass(name, *this, file);
}

// Without a template mesh nothing is subtracted, so a setAltitude of 2 gives 2.
float HoverCraftClass::GetHeightOffset() const {
    const GameObject* object = GetMesh();
    return tuning.setAltitude - (object ? object->GetDimensions().y : 0.0f);
}
