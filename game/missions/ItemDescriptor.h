// One item placed by the world file: its configuration (by index), its model, its placement and the
// values of the first five fields of its configuration.
#pragma once

#include "engine/core/KedoMatrix.h"

class KedoEntity;

struct ItemDescriptor {
    static constexpr int kFields = 5;
    static constexpr int kTextSize = 256;

    virtual ~ItemDescriptor() = default;

    int config = -1;                     // index into the item configurations, -1 for none
    KedoEntity* mesh = nullptr;          // the model; the mesh cache keeps it
    KedoMatrix placement;                // identity when the entry gives neither position nor rotation
    float floats[kFields] = {};          // the value of field i, for a float field
    char texts[kFields][kTextSize] = {}; // the value of field i, for a text field
};
