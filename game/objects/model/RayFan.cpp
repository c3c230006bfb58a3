#include "game/objects/model/RayFan.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/objects/model/PhysicsManagerObject.h"
#include "game/objects/model/PhysicsQueries.h"

namespace {

// A bearing on the ground plane as a number from 0 to 4 that grows with the angle from +x towards
// +z, as atan2 does, at the cost of a division: the bins need only the order of bearings.
float Bearing(float x, float z) {
    const float s = std::fabs(x) + std::fabs(z);
    if (!(s > 0.0f)) return 0.0f;
    if (z >= 0.0f) return x >= 0.0f ? z / s : 1.0f - x / s;
    return x < 0.0f ? 2.0f - z / s : 3.0f + x / s;
}
constexpr float kBinsPerBearing = float(RayFan::kBins) / 4.0f;

// Rounding in the bearings and in RayHit's own segment arithmetic stays far inside these.
float Widened(float reach) {
    return reach * 1.001f + 0.01f;
}
constexpr float kBearingSlack = 0.002f;

// The square gathered around the origin holds the box of every segment to an end within the radius,
// with a margin for the rounding of the corners.
float GatherRadius(float radius) {
    return radius * 1.01f + 1.0f;
}

// Bins are numbered round the circle; a span across the bearing 0 runs on past the last, below twice
// the count, and is taken back by a mask.
static_assert((RayFan::kBins & (RayFan::kBins - 1)) == 0, "the bin count is a power of two");

int BinOf(float bearing) {
    return std::min(int(bearing * kBinsPerBearing), RayFan::kBins - 1);
}

bool CollectRecord(const TreeGridObject* filed, void* data) {
    static_cast<std::vector<const TreeGridObject*>*>(data)->push_back(filed);
    return true;
}

// Squared distance on the ground plane from (px, pz) to the segment from the origin along (dx, dz).
float GroundDistance2(float px, float pz, float dx, float dz) {
    const float l2 = dx * dx + dz * dz;
    const float t = l2 > 0.0f ? std::clamp((px * dx + pz * dz) / l2, 0.0f, 1.0f) : 0.0f;
    const float ex = px - dx * t, ez = pz - dz * t;
    return ex * ex + ez * ez;
}

// A unit quaternion and unit, square axes keep distances, which the ball round a box relies on.
bool Rigid(const KedoObject* o, const KedoSphere& box) {
    if (o->GetParent()) return false;
    const KedoQuaternion& q = o->GetRotation();
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(std::fabs(n - 1.0f) < 1e-3f)) return false;
    const KedoVector3 axes[3] = {KedoVector3(box.right.x, box.right.y, box.right.z),
                                 KedoVector3(box.up.x, box.up.y, box.up.z),
                                 KedoVector3(box.front.x, box.front.y, box.front.z)};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            if (!(std::fabs(DotProduct(axes[i], axes[j]) - (i == j ? 1.0f : 0.0f)) < 1e-3f)) return false;
    return true;
}

} // namespace

void RayFan::Frame(Record& r) {
    if (r.framed) return;
    // The box's axes in the world, made when a ray first comes near it.
    const KedoSphere& box = r.object->GetCollision()->GetSphere();
    const KedoMatrix m = r.object->GetObjectMatrix();
    const KedoVector4* axes[3] = {&box.right, &box.up, &box.front};
    const float half[3] = {box.size.x, box.size.y, box.size.z};
    for (int i = 0; i < 3; ++i) {
        const KedoVector4 a = m.RotateVector(KedoVector4(axes[i]->x, axes[i]->y, axes[i]->z, 0.0f));
        r.axis[i] = KedoVector3(a.x, a.y, a.z);
        r.exact[i] = std::fabs(half[i]);
        r.half[i] = Widened(r.exact[i]);
    }
    r.framed = true;
}

bool RayFan::MeetsFirst(Record& r, const KedoVector3& direction, float length, float before,
                        const TreeGrid::Span& span) const {
    if (!r.boxed) return false;
    Frame(r);
    const KedoVector3 start = mOrigin - r.ballCentre;
    const float margin = 0.01f + 1e-4f * (std::sqrt(DotProduct(start, start)) + length);
    // Where the line enters and leaves each pair of faces; it enters the box through the face of
    // the pair it enters last.
    float o[3], d[3];
    float in = -3.4028235e38f, out = 3.4028235e38f;
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        o[i] = DotProduct(start, r.axis[i]);
        d[i] = DotProduct(direction, r.axis[i]);
        if (!(std::fabs(d[i]) * length > 0.001f)) {
            if (!(std::fabs(o[i]) < r.exact[i] - margin)) return false;
            continue;
        }
        const float a = (-r.exact[i] - o[i]) / d[i], b = (r.exact[i] - o[i]) / d[i];
        const float enter = std::min(a, b), leave = std::max(a, b);
        if (enter > in) in = enter, face = i;
        out = std::min(out, leave);
    }
    // From outside, well before the end of the segment and the bound, and well into the box.
    if (face < 0 || !(in > margin) || !(in < std::min(length, before) - margin) || !(out - in > margin))
        return false;
    for (int j = 0; j < 3; ++j)
        if (j != face && !(std::fabs(o[j] + in * d[j]) < r.exact[j] - margin)) return false;
    return mGrid->Visits(span, r.cell) && PhysicsQueries::TakesPart(r.object, mIgnore);
}

bool RayFan::MeetsBox(Record& r, const PhysicsQueries::RayHitContext& context) {
    Frame(r);
    // The part of the segment, as far as the nearest contact so far, within each pair of faces of
    // the box grown by the rounding margin.
    const KedoVector3 start = context.start - r.ballCentre;
    float t0 = 0.0f, t1 = context.remaining;
    for (int i = 0; i < 3; ++i) {
        const float p = DotProduct(start, r.axis[i]), q = DotProduct(context.direction, r.axis[i]);
        if (std::fabs(q) < 1e-6f) {
            if (!(std::fabs(p) <= r.half[i])) return false;
            continue;
        }
        float a = (-r.half[i] - p) / q, b = (r.half[i] - p) / q;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (!(t0 <= t1)) return false;
    }
    return true;
}

void RayFan::Begin(const TreeGrid& grid, const KedoObject* ignore, const KedoVector3& origin, float radius) {
    mGrid = &grid;
    mIgnore = ignore;
    mOrigin = origin;
    mRadius = radius;
    mGathered = false;
}

void RayFan::Gather() {
    mGathered = true;
    mChanges = mGrid->GetChanges();
    mRecords.clear();
    mBinStart.assign(kBins + 1, 0);
    mBinned.clear();
    const float g = GatherRadius(mRadius);
    mFiled.clear();
    mGrid->Get(mOrigin - KedoVector3(g, g, g), mOrigin + KedoVector3(g, g, g), CollectRecord, &mFiled);
    for (const TreeGridObject* f : mFiled) {
        const auto* record = static_cast<const PhysicsManagerObject*>(f);
        const KedoObject* o = record->GetObject();
        const KedoVector3& p = o->GetPosition();
        // Binned and tested on the ground plane by the ball RayHit's bounding test uses, or for a plain
        // box shape by the tighter ball round the box. Other shapes (polygon soups, the ground)
        // answer by their own rules.
        Record r{};
        r.filed = f;
        r.object = o;
        r.cell = f->GetCell();
        r.x = p.x - mOrigin.x;
        r.z = p.z - mOrigin.z;
        r.reach = Widened(record->GetRayReach());
        const KedoCollision* shape = o->GetCollision();
        if (shape && shape->GetTypeID() == KedoSphereCollision::rtti) {
            const KedoSphere& box = shape->GetSphere();
            if (Rigid(o, box)) {
                r.boxed = true;
                const KedoVector3 centre(box.position.x, box.position.y, box.position.z);
                r.ballCentre = DotProduct(centre, centre) > 0.0f ? o->GetWorldPosition(centre) : p;
                r.ballRadius = Widened(std::sqrt(DotProduct(box.size, box.size)));
                r.x = r.ballCentre.x - mOrigin.x;
                r.z = r.ballCentre.z - mOrigin.z;
                r.reach = r.ballRadius;
            }
        }
        mRecords.push_back(r);
    }
    // The bins each record's ball spans as seen from the origin: none beyond every ray, all within
    // its reach of the origin (or at no number).
    for (Record& r : mRecords) {
        const float d = std::sqrt(r.x * r.x + r.z * r.z);
        r.lo = 0, r.hi = kBins - 1;
        if (d - r.reach > g) {
            r.hi = -1;
        } else if (d > r.reach * 1.05f) {
            // The two tangents from the origin, turned a little further out.
            const float sine = r.reach / d + kBearingSlack, cosine = std::sqrt(1.0f - sine * sine);
            const float ux = r.x / d, uz = r.z / d;
            const float from = Bearing(ux * cosine + uz * sine, uz * cosine - ux * sine);
            const float to = Bearing(ux * cosine - uz * sine, uz * cosine + ux * sine);
            r.lo = BinOf(from);
            r.hi = BinOf(to);
            if (r.hi < r.lo) r.hi += kBins; // across the bearing 0
        }
        for (int32_t b = r.lo; b <= r.hi; ++b) ++mBinStart[size_t(b & (kBins - 1)) + 1];
    }
    // Each bin's list in walk order.
    for (int b = 0; b < kBins; ++b) mBinStart[size_t(b) + 1] += mBinStart[size_t(b)];
    mBinned.assign(size_t(mBinStart[kBins]), 0);
    mBinNear.assign(size_t(mBinStart[kBins]), 0.0f);
    mBinObject.assign(size_t(mBinStart[kBins]), nullptr);
    mNext.assign(mBinStart.begin(), mBinStart.end() - 1);
    for (size_t i = 0; i < mRecords.size(); ++i) {
        const Record& r = mRecords[i];
        // Every point of the record's ball (RayHit's reach for other shapes) lies at least this far
        // from the origin; the ground plane's distance is no more than the whole one.
        const float d = std::sqrt(r.x * r.x + r.z * r.z);
        const float near = d - r.reach - (0.01f + 1e-5f * d);
        for (int32_t b = r.lo; b <= r.hi; ++b) {
            const size_t k = size_t(mNext[size_t(b & (kBins - 1))]++);
            mBinned[k] = int32_t(i);
            mBinNear[k] = near;
            mBinObject[k] = r.object;
        }
    }
}

float RayFan::RayHit(KedoObject** hit, const KedoVector3& end, KedoVector3& normal) {
    return Walk(hit, end, normal, nullptr);
}

bool RayFan::FirstHitIs(const KedoObject* target, const KedoVector3& end) {
    KedoObject* hit = nullptr;
    KedoVector3 normal;
    return target && Walk(&hit, end, normal, target) < 1.0f && hit == target;
}

float RayFan::Walk(KedoObject** hit, const KedoVector3& end, KedoVector3& normal, const KedoObject* target) {
    const float dx = end.x - mOrigin.x, dz = end.z - mOrigin.z;
    const float ground2 = dx * dx + dz * dz;
    if (!mGrid) return 1.0f;
    if (!(ground2 <= mRadius * mRadius) || !std::isfinite(mRadius))
        return PhysicsQueries::RayHit(*mGrid, mIgnore, hit, mOrigin, end, normal);
    if (!mGathered || mGrid->GetChanges() != mChanges) Gather();

    PhysicsQueries::RayHitContext context = PhysicsQueries::BeginRayHit(mIgnore, mOrigin, end);
    KedoVector3 min, max;
    PhysicsQueries::SegmentBox(mOrigin, end, min, max);
    const TreeGrid::Span span = mGrid->GetSpan(min, max);
    auto test = [&](Record& r) {
        if (GroundDistance2(r.x, r.z, dx, dz) > r.reach * r.reach) return true; // out of reach of the segment
        if (r.boxed) {
            // Against the segment as far as the nearest contact so far, as RayHit tests it.
            const KedoVector3 c = r.ballCentre - context.start;
            const float along = std::clamp(DotProduct(c, context.direction), 0.0f, context.remaining);
            const KedoVector3 off = c - context.direction * along;
            if (DotProduct(off, off) > r.ballRadius * r.ballRadius) return true;
            if (!MeetsBox(r, context)) return true;
        }
        if (!mGrid->Visits(span, r.cell)) return true; // RayHit's walk never meets it
        return PhysicsQueries::RayHitCallback(r.filed, &context);
    };
    // A ray (nearly) straight up or down has no bearing: every record is asked.
    if (ground2 < 1e-6f) {
        for (Record& r : mRecords)
            if (!test(r)) break;
        return PhysicsQueries::EndRayHit(context, hit, normal);
    }
    const int bin = BinOf(Bearing(dx, dz));
    const int32_t first = mBinStart[size_t(bin)], last = mBinStart[size_t(bin) + 1];
    // With a target: where its record lies in the walk, and the least distance at which a box can be
    // met (a shape of another kind may be met anywhere its test reaches, or where the segment starts).
    int32_t targetAt = last;
    float targetNear = -1.0f;
    if (target) {
        for (int32_t k = first; k < last && targetAt == last; ++k)
            if (mBinObject[size_t(k)] == target) targetAt = k;
        // A record the walk never reaches is never the contact.
        if (targetAt == last) return 1.0f;
        if (mRecords[size_t(mBinned[size_t(targetAt)])].boxed) targetNear = mBinNear[size_t(targetAt)];
        // Something bound to be met nearer than the target's box can be hides it, wherever it lies
        // in the walk: when the walk comes to it, it is met, or something nearer already was.
        if (targetNear > 0.0f) {
            const float length = context.remaining;
            for (int32_t k = first; k < last; ++k)
                if (k != targetAt && mBinNear[size_t(k)] < targetNear &&
                    MeetsFirst(mRecords[size_t(mBinned[size_t(k)])], context.direction, length, targetNear,
                               span))
                    return 1.0f;
        }
    }
    for (int32_t k = first; k < last; ++k) {
        if (target && context.hit != target &&
            (k > targetAt || (context.hit && context.remaining < targetNear)))
            break; // the rest of the walk can only keep the target from being met first
        // A record whose nearest point lies beyond the contact so far fails the reach tests.
        if (mBinNear[size_t(k)] > context.remaining) continue;
        if (!test(mRecords[size_t(mBinned[size_t(k)])])) break;
    }
    return PhysicsQueries::EndRayHit(context, hit, normal);
}
