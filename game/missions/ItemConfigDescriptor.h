// One item configuration of "itemdesc.cfg": what a kind of world-file item is called, looks like and
// which named values (fields) its items carry. Texts are bounded: longer ones are cut to fit.
#pragma once

#include <vector>

struct ItemConfigField {
    enum Kind : int { kFloat = 0, kText = 1 };
    static constexpr int kTextSize = 32;

    char name[kTextSize] = {};
    int kind = kFloat;
    float defaultFloat = 0.0f;
    char defaultText[kTextSize] = {};
};

struct ItemConfigDescriptor {
    static constexpr int kTextSize = 32;

    char name[kTextSize] = {};
    char label[kTextSize] = {};
    char model[kTextSize] = {}; // the mesh's name
    float unused = 0.0f;        // read from the file, used by nothing
    float scale = 1.0f;         // the scale the model is fetched at
    int type = 0;
    float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    std::vector<ItemConfigField> fields; // file order; only the first five take part
};
