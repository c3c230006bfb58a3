// The class of every hover craft, labels "hover" and "Rv_Hover": the craft class plus the hover
// tuning, the five engine sounds and the fin animations read from the unit's class file. It prepares
// the animations for the nine-pose grid and gives its template a HoverPhysics.
#pragma once

#include "game/objects/units/CraftClass.h"
#include "game/objects/units/hover/HoverTuning.h"

class KedoAnimation;
class SoundClass;

class HoverCraftClass : public CraftClass {
public:
    KEDO_TYPE(HoverCraftClass, CraftClass)

    // The keys of the sound entries, in the order the physics makes their sound objects.
    static constexpr int kSoundEntries = 5;
    static const char* const kSoundKeys[kSoundEntries];

    // The prototype of a kind: the hover defaults, no sounds, no animations.
    explicit HoverCraftClass(const char* label);
    HoverCraftClass(const char* name, const HoverCraftClass& parent, const KedoFile& file);
    ~HoverCraftClass() override;

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    // The hover height less the template's half height.
    float GetHeightOffset() const override;

    // The looping animation, the fin grid and the move animation. The grid and the move animation
    // are the class's own rebased copies when the loop or the grid calls for it (the cache keeps
    // the originals); one reference each.
    KedoAnimation* animLoop = nullptr;
    KedoAnimation* animFin = nullptr;
    KedoAnimation* animMove = nullptr;
    HoverTuning tuning;
    SoundClass* sounds[kSoundEntries] = {}; // one reference each; none on a prototype

private:
    void ReadTuning(const KedoFile& file);
    void ReadAnimations(const KedoFile& file);
    void RebaseAnimations();
};

extern HoverCraftClass gHoverCraft;
extern HoverCraftClass gRv_HoverCraftClass;
