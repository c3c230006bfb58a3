// The class of tread units, label "tread": a hover craft class whose mesh nodes named by its
// "treadObj" keys become tread objects, and whose units carry a TreadPhysics.
#pragma once

#include "game/objects/units/hover/HoverCraftClass.h"

class TreadClass : public HoverCraftClass {
public:
    KEDO_TYPE(TreadClass, HoverCraftClass)

    static constexpr int kMaxTreads = 8;

    explicit TreadClass(const char* label);
    TreadClass(const char* name, const TreadClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;
    GameObject* Build(const GameObjectDescriptor& desc) const override;

    // Per slot: the node (name CRC, 0 for none), the texture motion and the speed factor.
    unsigned int treadNodes[kMaxTreads] = {};
    int treadModes[kMaxTreads] = {};
    float treadSpeeds[kMaxTreads] = {};
};

extern TreadClass gTreadClass;
