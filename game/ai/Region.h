// Named volumes of a mission: an oriented box or a sphere, with further shapes of the same name
// chained to it so that the region is their union. Regions come from the world file and live in
// one list for the mission, found by name. Reference counted; the list holds one reference to each
// listed region, each shape one to the next of its chain.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"

class KedoCamera;

class Region : public KedoUnknown {
public:
    KEDO_TYPE(Region, KedoUnknown)

    enum Shape { kBox = 0, kSphere = 1 };
    // Type bits that scripts give regions.
    static constexpr unsigned int kPickUp = 2;
    static constexpr unsigned int kDropOff = 4;

    Region(const char* name, unsigned int typeMask);
    ~Region() override;

    // The half-extents along the shape's own axes; the bounding radius follows.
    void SetupSize(float x, float y, float z);
    // Whether the point lies in this shape or any shape chained after it. A point on a box face is
    // outside.
    bool Inside(const KedoVector3& point) const;
    // How close the segment passes to this shape's centre: 1 through the centre down to 0 at the
    // bounding sphere; 0 when it misses.
    float RayInside(const KedoVector3& from, const KedoVector3& to) const;
    // Debug drawing: the shape's outline as coloured lines in its orientation (a box's twelve edges,
    // or four great circles of the bounding sphere through the shape's own y axis), then the chained
    // shapes in dark blue.
    void Render(KedoCamera* camera, const KedoColor& colour) const;
    // Appends the shape at the end of this region's chain (adding a reference).
    void AddRegion(Region* other);

    // Adds the region to the mission's list or, when one of its name is listed, to that one's
    // chain; adds a reference either way.
    static void AddToList(Region* region);
    static Region* GetRegion(unsigned int nameId);
    static Region* GetRegion(const char* name);
    // The first listed region whose type mask shares a bit with mask and that holds the point.
    static bool sInside(const KedoVector3& point, Region** found, unsigned int mask);
    // Releases every listed region (end of a mission).
    static void RemoveAll();
    static int Count();
    // The i-th listed region (i below the count).
    static Region* Get(int i);

    KedoQuaternion orientation;
    KedoVector3 centre{0.0f, 0.0f, 0.0f};
    KedoVector3 size{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    unsigned int typeMask = 0;
    int shape = kBox;
    Region* next = nullptr;

private:
    static KedoVisList<Region*>& List();
};
