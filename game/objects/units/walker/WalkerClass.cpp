/*
 * Builds walker classes from class files. A class first copies its parent's walker values, then
 * lets the file's keys overwrite them, so a key left out means "as the parent". Tuning numbers,
 * the step sound, the effector names and the animations are read in turn, and last the mesh gets a
 * WalkerPhysics made from the finished class. Animation pointers are borrowed, while the step
 * sound is a counted reference that each class holds and drops for itself.
 */
#include "game/objects/units/walker/WalkerClass.h"
#include "game/objects/model/RefHold.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/KedoAnimation.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/walker/WalkerPhysics.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

KEDO_TYPE_DEFINE(WalkerClass);

WalkerClass gWalkerClass("walker");
WalkerClass gRv_WalkerClass("Rv_Walker");

// The order must match the Anim enum: ReadAnimations uses one index for both the key and the slot,
// so "animWalk", entry 6, fills anims[kWalk].
const char* const WalkerClass::kAnimKeys[kAnimCount] = {
    "animBasePose", "animStand", "animSpawn", "animReady", "animIdle1", "animIdle2", "animWalk",
    "animJog",      "animRun",   "animBack",  "animSideL", "animSideR", "animTurnL", "animTurnR",
    "animHitL",     "animHitR",  "animHitB",  "animHitF",  "animLand"};

namespace {

constexpr const char* kPhysicsSection = "[Physics]";
constexpr const char* kAnimationsSection = "[Animations]";
// A quoted name of at most 127 characters.
constexpr const char* kQuoted = " = \"%127[^\"]\"";

// Whether the key is present, its quoted text (which may be empty) in text.
bool ReadQuoted(const KedoFile& file, const char* section, const char* key, char (&text)[128]) {
    // The rest of the line is read whole and the quotes are searched for here, because a scan set
    // such as the one in kQuoted needs at least one character and could not tell an empty name
    // from a missing key.
    char line[160] = "";
    text[0] = '\0';
    if (file.ReadSectionToken(section, key, " = %159[^\n]", line) <= 0) return false;
    const char* open = std::strchr(line, '"');
    if (!open) return false;
    const char* close = std::strchr(open + 1, '"');
    // Without a closing quote the name runs to the end of what was read. The cut at 127 leaves
    // room for the terminator in the 128 characters of text.
    const std::size_t n =
        std::min<std::size_t>(close ? std::size_t(close - open - 1) : std::strlen(open + 1), 127);
    std::memcpy(text, open + 1, n);
    text[n] = '\0';
    return true;
}

} // namespace

WalkerClass::WalkerClass(const char* label) : CraftClass(label) {
    SetCategory(2);
}

WalkerClass::WalkerClass(const char* name, const WalkerClass& parent, const KedoFile& file)
    : CraftClass(name, parent, file) {
    // Must run before any key is read, or it would overwrite the file's values with the parent's.
    CopyWalkerFromParent(parent);
    struct {
        const char* key;
        float* value;
    } const floats[] = {
        {"gravityScale", &gravityScale}, {"accelSpring", &accelSpring},   {"accelDamp", &accelDamp},
        {"velocForward", &velocForward}, {"velocReverse", &velocReverse}, {"velocStrafe", &velocStrafe},
        {"accelThrust", &accelThrust},   {"accelDrag", &accelDrag},       {"omegaSpin", &omegaSpin},
        {"omegaTurn", &omegaTurn},       {"alphaSteer", &alphaSteer},     {"flattenTrack", &flattenTrack},
        {"alphaTrack", &alphaTrack},     {"alphaDamp", &alphaDamp}};
    for (const auto& entry : floats) file.ReadSectionToken(kPhysicsSection, entry.key, " = %f", entry.value);
    ReadStepSound(file);
    file.ReadSectionToken(kPhysicsSection, "fixedRate", " = %d", &fixedRate);
    // Keys count from 1 and slots from 0, so "legEff3" fills legEffectors[2]. A leg and its foot
    // are read independently, and a slot without a key keeps the parent's CRC.
    for (int n = 1; n <= kMaxLegs; ++n) {
        char key[32], text[128] = "";
        std::snprintf(key, sizeof key, "legEff%d", n);
        if (file.ReadSectionToken(kPhysicsSection, key, kQuoted, text) > 0)
            legEffectors[n - 1] = CalcStrCRC(text, 0);
        text[0] = '\0';
        std::snprintf(key, sizeof key, "footEff%d", n);
        if (file.ReadSectionToken(kPhysicsSection, key, kQuoted, text) > 0)
            footEffectors[n - 1] = CalcStrCRC(text, 0);
    }
    ReadAnimations(file);
    // A class without a mesh gets no template physics.
    if (GameObject* object = GetMesh())
        ReplaceTemplatePhysics(new (true) WalkerPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

WalkerClass::~WalkerClass() {
    Drop(stepSound);
}

// A new inheritable field has to be added here as well; otherwise a class read from a file starts
// from the field's default and silently loses the parent's value.
void WalkerClass::CopyWalkerFromParent(const WalkerClass& p) {
    for (int i = 0; i < kAnimCount; ++i) anims[i] = p.anims[i];
    gravityScale = p.gravityScale;
    accelSpring = p.accelSpring;
    accelDamp = p.accelDamp;
    velocForward = p.velocForward;
    velocReverse = p.velocReverse;
    velocStrafe = p.velocStrafe;
    accelThrust = p.accelThrust;
    accelDrag = p.accelDrag;
    flattenTrack = p.flattenTrack;
    alphaTrack = p.alphaTrack;
    alphaDamp = p.alphaDamp;
    omegaSpin = p.omegaSpin;
    omegaTurn = p.omegaTurn;
    alphaSteer = p.alphaSteer;
    fixedRate = p.fixedRate;
    // Takes a reference of its own, because the destructor of each class drops one.
    stepSound = Hold(p.stepSound);
    stepSoundRangeOverride = p.stepSoundRangeOverride;
    stepSoundVolumeOverride = p.stepSoundVolumeOverride;
    for (int i = 0; i < kMaxLegs; ++i) {
        legEffectors[i] = p.legEffectors[i];
        footEffectors[i] = p.footEffectors[i];
    }
}

void WalkerClass::ReadStepSound(const KedoFile& file) {
    // "stepObjectSound" is read second, so it wins; a present but empty key removes the sound.
    for (const char* key : {"stepSound", "stepObjectSound"}) {
        char text[128];
        if (!ReadQuoted(file, kPhysicsSection, key, text)) continue;
        // Gives back the inherited sound, or the one "stepSound" has just loaded, before the
        // pointer is replaced. With an empty name nothing replaces it, and the null that Drop
        // leaves is the result.
        Drop(stepSound);
        if (text[0]) stepSound = SoundEngine::GetSound(text, false, true);
    }
    // Also reached when the name is unknown to the sound engine: the overrides are then not read,
    // and the inherited ones stay.
    if (!stepSound) return;
    file.ReadSectionToken(kPhysicsSection, "stepSoundRangeOverride", " = %f", &stepSoundRangeOverride);
    file.ReadSectionToken(kPhysicsSection, "stepSoundVolumeOverride", " = %f", &stepSoundVolumeOverride);
}

// Root motion is set on the whole cache and not just on the animations named by keys. An absent
// key leaves the slot as copied from the parent.
void WalkerClass::ReadAnimations(const KedoFile& file) {
    KedoAnimationCache& cache = GetAnimations();
    // The walker's body is moved by its physics: every animation's root motion is taken out of
    // the pose and kept as the step's displacement.
    for (auto* node = cache.GetFirst(); node; node = node->Next())
        if (KedoAnimation* animation = node->GetValue()) animation->SetRootMotion(1);
    for (int i = 0; i < kAnimCount; ++i) {
        char text[128] = "";
        if (file.ReadSectionToken(kAnimationsSection, kAnimKeys[i], kQuoted, text) <= 0) continue;
        // A name the class does not load gives no animation, not the parent's.
        anims[i] = cache.FindItem(int(CalcLowerCRC(text, 0)));
    }
}

GameObjectClass* WalkerClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new WalkerClass(name, *this, file);
}
