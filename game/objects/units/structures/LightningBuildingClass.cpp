/*
 * Reads the names of the nodes lightning may strike as CRCs and hands them to the template's
 * physics, which passes them on to its copies.
 */
#include "game/objects/units/structures/LightningBuildingClass.h"

#include <cstdio>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/units/structures/LightningBuildingPhysics.h"

KEDO_TYPE_DEFINE(LightningBuildingClass);

LightningBuildingClass gLightningBuildingClass("lightningbuilding");

LightningBuildingClass::LightningBuildingClass(const char* name, const LightningBuildingClass& parent,
                                               const KedoFile& file)
    : BuildingClass(name, parent, file) {
    for (int i = 0; i < kMaxNodes; ++i) {
        // The parent's node stands unless the file has the key; i = 0 reads lightningObj1.
        lightningNodes[i] = parent.lightningNodes[i];
        char key[32], node[64] = "";
        std::snprintf(key, sizeof key, "lightningObj%d", i + 1);
        if (file.ReadSectionToken("[Lightning]", key, " = \"%63[^\"]\"", node) > 0)
            lightningNodes[i] = node[0] ? CalcStrCRC(node, 0) : 0;
    }
    // Replaces the BuildingPhysics the base constructor installed. It must follow the loop, as the
    // physics copies the node CRCs when it is made.
    if (GameObject* object = GetMesh())
        ReplaceTemplatePhysics(new (true) LightningBuildingPhysics(object, KedoRigidBodyDesc{1.0f}, *this));
}

GameObjectClass* LightningBuildingClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new LightningBuildingClass(name, *this, file);
}
