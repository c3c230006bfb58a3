// The class of lightning buildings, label "lightningbuilding": buildings with up to four nodes,
// named by "[Lightning]" "lightningObj1" to "lightningObj4", that the sky's lightning may strike.
#pragma once

#include "game/objects/units/structures/BuildingClass.h"

class LightningBuildingClass : public BuildingClass {
public:
    KEDO_TYPE(LightningBuildingClass, BuildingClass)

    static constexpr int kMaxNodes = 4;

    explicit LightningBuildingClass(const char* label) : BuildingClass(label) {}
    LightningBuildingClass(const char* name, const LightningBuildingClass& parent, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    // Name CRCs of the struck nodes, 0 for none.
    unsigned int lightningNodes[kMaxNodes] = {};
};

extern LightningBuildingClass gLightningBuildingClass;
