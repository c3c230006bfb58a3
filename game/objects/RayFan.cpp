#include "game/objects/RayFan.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/scenemanager/TreeGrid.h"
#include "game/objects/PhysicsManagerObject.h"
#include "game/objects/PhysicsQueries.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBinsPerRadian = float(RayFan::kBins) / (2.0f * kPi);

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

int BinOf(float bearing) {
    const int b = int(std::floor((bearing + kPi) * kBinsPerRadian));
    return ((b % RayFan::kBins) + RayFan::kBins) % RayFan::kBins;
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

} // namespace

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
        const KedoVector3& p = record->GetObject()->GetPosition();
        mRecords.push_back({f, f->GetCell(), p.x - mOrigin.x, p.z - mOrigin.z, 0.5f + record->reachRadius});
    }
    // Counting pass, then the filling pass: each bin's list keeps the walk order.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (int b = 0; b < kBins; ++b) mBinStart[size_t(b) + 1] += mBinStart[size_t(b)];
            mBinned.assign(size_t(mBinStart[kBins]), 0);
        }
        mNext.assign(mBinStart.begin(), mBinStart.end() - 1);
        for (size_t i = 0; i < mRecords.size(); ++i) {
            const Record& r = mRecords[i];
            const float reach = Widened(r.reach);
            const float d = std::sqrt(r.x * r.x + r.z * r.z);
            if (d - reach > g) continue; // beyond every ray
            // Within its reach of the origin (or at no number) it may cross a ray of any bearing.
            int lo = 0, hi = kBins - 1;
            if (d > reach) {
                const float bearing = std::atan2(r.z, r.x);
                const float half = std::asin(reach / d) + kBearingSlack;
                lo = int(std::floor((bearing - half + kPi) * kBinsPerRadian));
                hi = int(std::floor((bearing + half + kPi) * kBinsPerRadian));
                if (hi - lo + 1 >= kBins) lo = 0, hi = kBins - 1;
            }
            for (int b = lo; b <= hi; ++b) {
                const int bin = ((b % kBins) + kBins) % kBins;
                if (pass == 0)
                    ++mBinStart[size_t(bin) + 1];
                else
                    mBinned[size_t(mNext[size_t(bin)]++)] = int32_t(i);
            }
        }
    }
}

float RayFan::RayHit(KedoObject** hit, const KedoVector3& end, KedoVector3& normal) {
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
    auto test = [&](const Record& r) {
        const float reach = Widened(r.reach);
        if (GroundDistance2(r.x, r.z, dx, dz) > reach * reach) return true; // RayHit's bounding test fails
        if (!mGrid->Visits(span, r.cell)) return true;                      // RayHit's walk never meets it
        return PhysicsQueries::RayHitCallback(r.filed, &context);
    };
    // A ray (nearly) straight up or down has no bearing: every record is asked.
    if (ground2 < 1e-6f) {
        for (const Record& r : mRecords)
            if (!test(r)) break;
    } else {
        const int bin = BinOf(std::atan2(dz, dx));
        for (int32_t k = mBinStart[size_t(bin)]; k < mBinStart[size_t(bin) + 1]; ++k)
            if (!test(mRecords[size_t(mBinned[size_t(k)])])) break;
    }
    return PhysicsQueries::EndRayHit(context, hit, normal);
}
