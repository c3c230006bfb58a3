// Named light classes: one per kind of engine light, each with its kind and the default light
// parameters, kept in a private list keyed by name that lives for the whole run.
#pragma once

#include "engine/core/KedoTree.h"
#include "engine/scene/surfaces/KedoLight.h"

enum LightType : int {
    LIGHT_SPOT = 0,
    LIGHT_POINT = 1,
    LIGHT_DIRECTIONAL = 2,
};

class LightClass {
public:
    // Fills the record and enters it under its name id; a name already entered keeps the first.
    LightClass(unsigned int id, const char* name, LightType type);

    // Makes the list and the three built-in classes; the Init hook under key 1.
    static void LightClassInit();
    // Deletes every class and the list; the Cleanup hook under key 1.
    static void LightClassCleanup();
    // Whether this record was entered in the list.
    bool IsListed() const { return mListed; }

    unsigned int mId;
    const char* mName; // not copied
    unsigned int mNameId;
    unsigned int mParameters[12] = {};
    int mSpare = 0;
    KedoLightDescriptor mDesc;
    unsigned char mFlag = 1;

private:
    bool mListed = false;
};

using LightClassList = KedoVisTree<LightClass*, unsigned int>;
// The classes by name id; null outside the run.
extern LightClassList* classList;
