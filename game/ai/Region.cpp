/*
 * Keeps a mission's named volumes and tells whether a point lies in them or how near a segment
 * passes. Each listed region heads a chain linked through next: AddToList looks the name up by its
 * CRC and either appends a list entry or hangs the shape on the chain already there. Inside and
 * Render walk that chain, while RayInside looks at the one shape it is called on. SetupSize has to
 * run before these tests, because they reject by the radius it sets.
 */
#include "game/ai/Region.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/surfaces/KedoRenderState.h"

#include <cmath>
#include <cstdint>

KEDO_TYPE_DEFINE(Region);

Region::Region(const char* name, unsigned int typeMask_) : typeMask(typeMask_) {
    SetName(name);
}

// Dropping the single reference held on the next shape lets the rest of the chain go in turn,
// unless something else still holds a shape.
Region::~Region() {
    if (next) next->Release();
}

void Region::SetupSize(float x, float y, float z) {
    size = KedoVector3(x, y, z);
    // Half the box's diagonal, so the sphere encloses its corners; a sphere takes it as its own
    // radius, so a size of (4, 0, 3) gives 5.
    radius = std::sqrt(x * x + y * y + z * z);
}

bool Region::Inside(const KedoVector3& point) const {
    for (const Region* r = this; r; r = r->next) {
        const KedoVector3 d = r->centre - point;
        // A cheap rejection on squared lengths. For a sphere it is the whole test, so a point
        // exactly on the surface is inside.
        if (DotProduct(d, d) > r->radius * r->radius) continue;
        if (r->shape == kSphere) return true;
        const KedoMatrix m(r->orientation, KedoVector3(0.0f, 0.0f, 0.0f));
        const float half[3] = {r->size.x, r->size.y, r->size.z};
        bool in = true;
        for (int i = 0; i < 3 && in; ++i) {
            // Row i of the matrix is the shape's own axis i. d runs from the point to the centre,
            // but fabs makes its sign irrelevant.
            const float along = d.x * m(i, 0) + d.y * m(i, 1) + d.z * m(i, 2);
            in = std::fabs(along) < half[i];
        }
        if (in) return true;
    }
    return false;
}

float Region::RayInside(const KedoVector3& from, const KedoVector3& to) const {
    const KedoVector3 seg = to - from;
    const float length = std::sqrt(DotProduct(seg, seg));
    // A segment without length has no direction; straight up stands in and avoids dividing by
    // zero.
    const KedoVector3 dir = length > 0.0f ? seg * (1.0f / length) : KedoVector3(0.0f, 1.0f, 0.0f);
    const float s = DotProduct(dir, centre - from);
    // s is the distance along the line to its closest approach, accepted up to one radius beyond
    // either end. With radius 10 at the origin, (3, 4, 0) to (15, 4, 0) gives s = -3, dist = 4 and
    // a result of 0.6.
    if (s < -radius || s > length + radius) return 0.0f;
    const KedoVector3 q = from + dir * s - centre;
    const float dist = std::sqrt(DotProduct(q, q));
    if (dist > radius || radius <= 0.0f) return 0.0f;
    return 1.0f - dist / radius;
}

namespace {

KedoRenderState regionRenderStates[] = {{17, 0}, {41, 1}, {38, 0}, {16, 0}, {}};

constexpr int kCircles = 4;
constexpr int kCircleSegments = 30;
constexpr int kSphereVertices = kCircles * kCircleSegments;
constexpr float kPi = 3.14159265f;

// The box's corners: a face's four in turn, then the opposite face's in the same order.
constexpr uint16_t kBoxEdges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};

} // namespace

void Region::Render(KedoCamera* camera, const KedoColor& colour) const {
    if (!camera) return;
    const KedoMatrix placed(orientation, centre);
    const KedoMatrix* world = &placed;
    camera->SetWorldMatrix(1, &world);
    camera->SetRenderStates(regionRenderStates);
    camera->SetTextureStages(0, nullptr, nullptr, false);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE;
    d.renderFlags = 1;
    d.primitive = KedoRenderDescriptor::kLines;
    if (shape == kSphere) {
        d.vertexCount = kSphereVertices;
        d.indexCount = 2 * kSphereVertices;
        camera->Lock(d, true);
        for (int c = 0; c < kCircles; ++c) {
            // The circle's plane holds the y axis and a horizontal axis turned by 45 degrees a circle.
            const float turn = float(c) * 0.25f * kPi;
            const float ax = std::cos(turn), az = std::sin(turn);
            for (int s = 0; s < kCircleSegments; ++s) {
                const float a = 2.0f * kPi * float(s) / float(kCircleSegments);
                const float across = radius * std::cos(a);
                const int v = c * kCircleSegments + s;
                d.vertexRecord.PutColouredVertex(v, across * ax, radius * std::sin(a), across * az, colour);
                if (d.indices) {
                    d.indices[2 * v] = uint16_t(v);
                    // The modulo closes the circle: vertex 59, the last of the second circle,
                    // joins back to 30.
                    d.indices[2 * v + 1] = uint16_t(c * kCircleSegments + (s + 1) % kCircleSegments);
                }
            }
        }
    } else {
        d.vertexCount = 8;
        d.indexCount = 24;
        camera->Lock(d, true);
        for (int i = 0; i < 8; ++i) {
            // Corners run round the face in the order kBoxEdges expects; i = 6 gives +x, +y, +z.
            const float x = i % 4 == 1 || i % 4 == 2 ? size.x : -size.x;
            const float y = i % 4 >= 2 ? size.y : -size.y;
            const float z = i >= 4 ? size.z : -size.z;
            d.vertexRecord.PutColouredVertex(i, x, y, z, colour);
        }
        for (int i = 0; d.indices && i < 24; ++i) d.indices[i] = kBoxEdges[i];
    }
    camera->Unlock(d);
    camera->Render(d);
    // The recursion reaches each later shape, with its own placement and lock.
    if (next) next->Render(camera, KedoColor(0, 0, 128, 255));
}

void Region::AddRegion(Region* other) {
    if (!other) return;
    Region* last = this;
    while (last->next) last = last->next;
    other->AddRef();
    last->next = other;
}

KedoVisList<Region*>& Region::List() {
    static KedoVisList<Region*> list;
    return list;
}

void Region::AddToList(Region* region) {
    if (!region) return;
    if (Region* listed = GetRegion(region->GetNameCRC())) {
        listed->AddRegion(region);
        return;
    }
    region->AddRef();
    List().Append(region);
}

Region* Region::GetRegion(unsigned int nameId) {
    for (auto* n = List().GetFirst(); n; n = n->GetNext())
        if (n->GetValue()->GetNameCRC() == nameId) return n->GetValue();
    return nullptr;
}

Region* Region::GetRegion(const char* name) {
    return name ? GetRegion(CalcLowerCRC(name, 0)) : nullptr;
}

bool Region::sInside(const KedoVector3& point, Region** found, unsigned int mask) {
    for (auto* n = List().GetFirst(); n; n = n->GetNext()) {
        Region* r = n->GetValue();
        // The mask tested is that of the chain's head; the masks of chained shapes play no part.
        // On a miss, found is left untouched.
        if ((r->typeMask & mask) && r->Inside(point)) {
            if (found) *found = r;
            return true;
        }
    }
    return false;
}

void Region::RemoveAll() {
    while (auto* n = List().GetFirst()) {
        // The value is read before its node is removed, and the list's reference is dropped last.
        Region* r = n->GetValue();
        List().Remove(n);
        r->Release();
    }
}

int Region::Count() {
    return List().GetCount();
}

Region* Region::Get(int i) {
    auto* n = List().GetFirst();
    while (n && i-- > 0) n = n->GetNext();
    return n ? n->GetValue() : nullptr;
}
