/*
 * Builds flyer classes by inheritance: a class starts from its parent's flight values and
 * animations, then lays its own file's keys over them. The two global prototypes carry only a
 * label and act as the roots, with CreateInstance making children from any class. The template
 * physics is built last, because it is handed the class itself and needs the values read before
 * it. Animations and sounds are counted references that the destructor gives back.
 */
#include "game/objects/units/hover/FlyerClass.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "game/ai/world/tasks/CargoData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/RefHold.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/hover/FlyerPhysics.h"

#include <cstdio>

KEDO_TYPE_DEFINE(FlyerClass);

FlyerClass gFlyerClass("flyer");
FlyerClass gRv_FlyerClass("Rv_Flyer");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";

struct FlightKey {
    const char* key;
    float FlyerTuning::*field;
};
#define KEDO_FLYER_KEY(name, value) {#name, &FlyerTuning::name},
// The macro makes both the key text and the member pointer from one name, so a key in the file is
// spelled exactly like its field.
constexpr FlightKey kFlightKeys[] = {KEDO_FLYER_TUNING(KEDO_FLYER_KEY)};
#undef KEDO_FLYER_KEY
// ReadFlight indexes this table and its own array of flags up to kKeyCount, so the two sizes must
// agree.
static_assert(sizeof(kFlightKeys) / sizeof(kFlightKeys[0]) == FlyerTuning::kKeyCount);

} // namespace

FlyerClass::FlyerClass(const char* label) : HoverCraftClass(label) {
    SetCategory(1);
    SetObjectFlags(GetObjectFlags() & ~unsigned(OBJECT_FLAG_APPLYLEVELING));
}

FlyerClass::FlyerClass(const char* name, const FlyerClass& parent, const KedoFile& file)
    : HoverCraftClass(name, parent, file), flight(parent.flight) {
    // The pointer is copied and then held, giving this class a reference of its own to drop, apart
    // from the parent's.
    Hold(animDeploy = parent.animDeploy);
    Hold(animUndeploy = parent.animUndeploy);
    ReadFlight(file);
    ReadDeployAnimations(file);
    for (int i = 0; i < kFlyerSounds; ++i)
        flyerSounds[i] = new SoundClass(name, parent.flyerSounds[i], kSoundKey, file);
    if (GetMesh()) EquipTemplate(new (true) FlyerPhysics(GetMesh(), KedoRigidBodyDesc{1.0f}, *this));
}

FlyerClass::~FlyerClass() {
    for (SoundClass*& entry : flyerSounds) {
        if (entry) entry->Release();
        entry = nullptr;
    }
    Drop(animDeploy);
    Drop(animUndeploy);
}

void FlyerClass::ReadFlight(const KedoFile& file) {
    // Deriving from the hover tuning comes before the reads so that keys in the file have the last
    // word. The flags record which keys were given, and WriteBack receives them along with the
    // hover tuning.
    flight.DeriveFrom(tuning);
    bool present[FlyerTuning::kKeyCount] = {};
    for (int i = 0; i < FlyerTuning::kKeyCount; ++i)
        present[i] = file.ReadSectionToken(kPhysicsSection, kFlightKeys[i].key, " = %f",
                                           &(flight.*kFlightKeys[i].field)) > 0;
    // Read through an int because the pattern is %d. It starts from the current setting, and any
    // number but 0 turns it on.
    int relative = flight.relativePitch ? 1 : 0;
    if (file.ReadSectionToken(kPhysicsSection, "relativePitch", " = %d", &relative) > 0)
        flight.relativePitch = relative != 0;
    flight.WriteBack(tuning, present);
}

void FlyerClass::ReadDeployAnimations(const KedoFile& file) {
    struct {
        const char* key;
        KedoAnimation** slot;
    } const keys[] = {{"animDeploy", &animDeploy}, {"animUndeploy", &animUndeploy}};
    for (const auto& entry : keys) {
        char text[kFileNameSize] = "";
        // A missing key skips the entry, which leaves the parent's animation in place. The pattern
        // stores up to 127 characters and a terminator, so the buffer needs 128.
        if (file.ReadSectionToken("[Animations]", entry.key, " = \"%127[^\"]\"", text) <= 0) continue;
        // Gives back the reference taken in the constructor before the slot is overwritten.
        Drop(*entry.slot);
        Hold(*entry.slot = GetAnimations().FindItem(int(CalcLowerCRC(text, 0))));
        // A name the class's animations lack leaves the flyer without that animation: it lands and
        // takes off all the same, only its gear does not move.
        if (!*entry.slot)
            std::fprintf(stderr, "%s: %s \"%s\" names no animation of the class\n",
                         GetName() ? GetName() : "?", entry.key, text);
    }
}

void FlyerClass::EquipTemplate(FlyerPhysics* physics) {
    GameObject* object = GetMesh();
    ReplaceTemplatePhysics(physics);
    // The carrier equips the template with its own physics, so the template may already have a
    // cargo record; the physics is replaced but the record is kept.
    if (!CargoData::Get(object)) {
        auto* cargo = new (true) CargoData(object);
        object->AttachUserData(cargo);
        cargo->Release();
    }
}

GameObjectClass* FlyerClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new FlyerClass(name, *this, file);
}
