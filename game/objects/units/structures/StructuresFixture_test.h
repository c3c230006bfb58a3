// Tests only: building, lightning-building and stationary classes made from class-file text over
// the demo meshes, the figure's skeleton and cycles ("idle", "walk") among them.
#pragma once

#include "engine/scene/skeleton/KedoSkeleton.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/objects/units/structures/BuildingClass.h"
#include "game/objects/units/structures/LightningBuildingClass.h"
#include "game/objects/units/structures/StationaryClass.h"

#include <string>

// Each maker pairs a class label in the text with the prototype of the same kind as parent; the
// two must agree, since the result is cast to that kind.
class StructuresTest : public CraftTest {
protected:
    void PutFiles() override { Put("figure.anm", Demo("Meshes/figure.anm")); }

    // Ends inside the "[GameObjectClass]" section, so keys appended for another section must open
    // it themselves, as "[Status]\n" does.
    static std::string Header(const char* label, const char* mesh) {
        return std::string("[GameObjectClass]\nclassLabel = \"") + label + "\"\ngeometryName = \"" + mesh +
               "\"\n";
    }
    static BuildingClass* Building(const std::string& keys, const char* name = "tower",
                                   const char* mesh = "figure.gcm") {
        return KedoCast<BuildingClass>(
            classtest::MakeClass(name, Header("building", mesh) + keys, gBuildingClass));
    }
    static LightningBuildingClass* LightningBuilding(const std::string& keys, const char* name = "mast") {
        return KedoCast<LightningBuildingClass>(classtest::MakeClass(
            name, Header("lightningbuilding", "figure.gcm") + keys, gLightningBuildingClass));
    }
    // Returns null when the class made is not a StationaryClass, so callers check the result
    // before reading its fields.
    static StationaryClass* Stationary(const std::string& keys, const char* name = "gun",
                                       const char* mesh = "figure.gcm") {
        return KedoCast<StationaryClass>(
            classtest::MakeClass(name, Header("stationary", mesh) + keys, gStationaryClass));
    }
    // The same lower-case CRC with seed 0 that StationaryClass uses for its lookups, so the value
    // can be sent as an animation request.
    static unsigned int Anim(const char* name) { return CalcLowerCRC(name, 0); }
};
