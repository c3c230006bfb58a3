#include "game/ai/Region.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"

#include <cmath>

KEDO_TYPE_DEFINE(Region);

Region::Region(const char* name, unsigned int typeMask_) : typeMask(typeMask_) {
    SetName(name);
}

Region::~Region() {
    if (next) next->Release();
}

void Region::SetupSize(float x, float y, float z) {
    size = KedoVector3(x, y, z);
    radius = std::sqrt(x * x + y * y + z * z);
}

bool Region::Inside(const KedoVector3& point) const {
    for (const Region* r = this; r; r = r->next) {
        const KedoVector3 d = r->centre - point;
        if (DotProduct(d, d) > r->radius * r->radius) continue;
        if (r->shape == kSphere) return true;
        const KedoMatrix m(r->orientation, KedoVector3(0.0f, 0.0f, 0.0f));
        const float half[3] = {r->size.x, r->size.y, r->size.z};
        bool in = true;
        for (int i = 0; i < 3 && in; ++i) {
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
    const KedoVector3 dir = length > 0.0f ? seg * (1.0f / length) : KedoVector3(0.0f, 1.0f, 0.0f);
    const float s = DotProduct(dir, centre - from);
    if (s < -radius || s > length + radius) return 0.0f;
    const KedoVector3 q = from + dir * s - centre;
    const float dist = std::sqrt(DotProduct(q, q));
    if (dist > radius || radius <= 0.0f) return 0.0f;
    return 1.0f - dist / radius;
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
        if ((r->typeMask & mask) && r->Inside(point)) {
            if (found) *found = r;
            return true;
        }
    }
    return false;
}

void Region::RemoveAll() {
    while (auto* n = List().GetFirst()) {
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
