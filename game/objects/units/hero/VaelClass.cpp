/*
 * Builds a class of the hero kind from a class file laid over a prototype. The constructor first
 * copies the prototype's clips, timings and sounds, then lets the file's keys replace them, so an
 * absent key inherits. Physics for the mesh comes last, because it is handed the class itself.
 * Animations are looked up in the class's cache, while sounds are counted references that each
 * class holds and drops for itself.
 */
#include "game/objects/units/hero/VaelClass.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/hero/VaelPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <cstring>
#include <string>
#include <vector>

KEDO_TYPE_DEFINE(VaelClass);

VaelClass gVael("vael");

namespace {

constexpr const char* kPhysicsSection = "[Physics]";
constexpr const char* kAnimationsSection = "[Animations]";
constexpr const char* kQuoted = " = \"%127[^\"]\"";

// The space-separated names of a list key; false when the key is absent.
bool ReadList(const KedoFile& file, const char* key, std::vector<std::string>& names) {
    // The buffer must stay one byte larger than the width in the format below, 511 characters and
    // the terminator; longer lists are cut there.
    char text[512] = "";
    if (file.ReadSectionToken(kAnimationsSection, key, " = \"%511[^\"]\"", text) <= 0) return false;
    names.clear();
    for (const char* p = text; *p;) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t') ++end;
        // Trailing blanks leave p on the terminator with end equal to it; without this test "a b "
        // would yield a third, empty name.
        if (end > p) names.emplace_back(p, std::size_t(end - p));
        p = end;
    }
    return true;
}

} // namespace

VaelClass::VaelClass(const char* label) : PersonClass(label) {}

// Hold gives this class its own reference to each inherited sound, balanced by the destructor or
// by ReadSounds when the file names another.
VaelClass::VaelClass(const char* name, const VaelClass& p, const KedoFile& file)
    : PersonClass(name, p, file), windup(p.windup), attackCount(p.attackCount),
      attackCycleCount(p.attackCycleCount), throwAnim(p.throwAnim), control(p.control),
      catchAnim(p.catchAnim), deflect(p.deflect), force(p.force), deflectLead(p.deflectLead),
      deflectHold(p.deflectHold), throwSound(Hold(p.throwSound)), catchSound(Hold(p.catchSound)),
      deflectSound(Hold(p.deflectSound)) {
    for (int i = 0; i < kMaxAttacks; ++i) {
        attacks[i] = p.attacks[i];
        recovers[i] = p.recovers[i];
    }
    ReadAnimations(file);
    file.ReadSectionToken(kPhysicsSection, "deflectLead", " = %f", &deflectLead);
    file.ReadSectionToken(kPhysicsSection, "deflectHold", " = %f", &deflectHold);
    ReadSounds(file);
    if (GameObject* object = GetMesh())
        ReplaceTemplatePhysics(new (true) VaelPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

VaelClass::~VaelClass() {
    Drop(throwSound);
    Drop(catchSound);
    Drop(deflectSound);
}

// This object serves as the prototype, so a class made from a file can in turn be the base of
// another.
GameObjectClass* VaelClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new VaelClass(name, *this, file);
}

void VaelClass::ReadAnimations(const KedoFile& file) {
    KedoAnimationCache& cache = GetAnimations();
    auto lookup = [&](const std::string& name) { return cache.FindItem(int(CalcLowerCRC(name.c_str(), 0))); };
    char text[128] = "";
    if (file.ReadSectionToken(kAnimationsSection, "animWindup", kQuoted, text) > 0) windup = lookup(text);
    std::vector<std::string> names;
    if (ReadList(file, "animAttack", names)) {
        attackCount = 0;
        for (const std::string& n : names) {
            if (attackCount >= kMaxAttacks) break;
            attacks[attackCount++] = lookup(n);
        }
    }
    // Cycle attacks share the array with the plain ones and start right behind them, so animAttack
    // has to be read first. With 3 plain attacks the cycle fills slots 3, 4 and on, until the
    // array is full.
    if (ReadList(file, "animAttackCycle", names)) {
        attackCycleCount = 0;
        for (const std::string& n : names) {
            if (attackCount + attackCycleCount >= kMaxAttacks) break;
            attacks[attackCount + attackCycleCount++] = lookup(n);
        }
    }
    if (ReadList(file, "animRecover", names))
        for (int i = 0; i < int(names.size()) && i < kMaxAttacks; ++i)
            recovers[i] = lookup(names[std::size_t(i)]);
    // Uses the same offset as the cycle attacks, so a recovery sits at its attack's index: with 3
    // plain attacks the second name (j = 1) goes to slot 4.
    if (ReadList(file, "animRecoverCycle", names))
        for (int j = 0; j < int(names.size()) && attackCount + j < kMaxAttacks; ++j)
            recovers[attackCount + j] = lookup(names[std::size_t(j)]);
    struct {
        const char* key;
        KedoAnimation** slot;
    } const singles[] = {{"animThrow", &throwAnim},
                         {"animControl", &control},
                         {"animCatch", &catchAnim},
                         {"animDeflect", &deflect},
                         {"animForce", &force}};
    for (const auto& s : singles) {
        text[0] = '\0';
        if (file.ReadSectionToken(kAnimationsSection, s.key, kQuoted, text) > 0) *s.slot = lookup(text);
    }
    // These move the limbs only: the animation is shared, so every class using it sees the change.
    for (KedoAnimation* a : {throwAnim, control, catchAnim, deflect})
        if (a && a->GetCount() > 0) (*a)[0].weight = 0.0f;
}

void VaelClass::ReadSounds(const KedoFile& file) {
    struct {
        const char* key;
        Sound** slot;
    } const sounds[] = {
        {"throwSound", &throwSound}, {"catchSound", &catchSound}, {"deflectSound", &deflectSound}};
    for (const auto& s : sounds) {
        char text[128] = "";
        // Leaving before the Drop keeps the inherited sound and its reference when the file has no
        // such key.
        if (file.ReadSectionToken(kPhysicsSection, s.key, kQuoted, text) <= 0) continue;
        Drop(*s.slot);
        *s.slot = SoundEngine::GetSound(text, false, true);
    }
}
