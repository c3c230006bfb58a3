// Named regions of a mission (trigger volumes). (Stand-in: their shape and placement, and the list
// the world loader fills.)
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

#include <cstdio>

class Region {
public:
    enum Shape { kBox = 0, kSphere = 1 };
    static constexpr int kMaxRegions = 4096;

    explicit Region(const char* regionName) {
        std::snprintf(name, sizeof name, "%s", regionName ? regionName : "");
    }

    void SetupSize(float x, float y, float z) { size = KedoVector3(x, y, z); }
    // Adds the region to the mission's list (which keeps a copy); false when the list is full.
    bool AddToList() const {
        if (count >= kMaxRegions) return false;
        List()[count++] = *this;
        return true;
    }
    static void RemoveAll() { count = 0; }
    // Whether a region of a type in the mask holds the point; writes that region. (Stand-in: regions
    // have no type yet, so none does.)
    static bool sInside(const KedoVector3&, Region** found, unsigned int) {
        if (found) *found = nullptr;
        return false;
    }
    static int Count() { return count; }
    static const Region& Get(int i) { return List()[i]; }

    char name[32];
    Shape shape = kBox;
    KedoVector3 size{0.0f, 0.0f, 0.0f};
    KedoVector3 centre{0.0f, 0.0f, 0.0f};
    KedoQuaternion rotation;

private:
    Region() = default;
    static Region* List() {
        static Region list[kMaxRegions];
        return list;
    }
    static inline int count = 0;
};
