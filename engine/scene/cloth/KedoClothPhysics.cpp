// Cloth simulation: construction from the mesh file's cloth data, and the stages of one step.
#include "engine/scene/cloth/KedoClothPhysics.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoMatrix.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "host/os/OS.h"

namespace {

// The largest key below the sentinel: a fibre overstretched by the sentinel's key or more would
// climb past the sentinel when pushed.
const float kMaxKey = std::nextafter(KedoClothPhysics::kSentinelKey, 0.0f);

template <class T>
T* NewArray(int count) {
    return count > 0 ? static_cast<T*>(KedoMalloc(unsigned(count) * unsigned(sizeof(T)))) : nullptr;
}

bool Finite(float v) {
    return std::isfinite(v);
}

float Length(const KedoVector3& d) {
    return std::sqrt(DotProduct(d, d));
}

float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Whether a fibre of squared length d2 is requeued after a projection, computed exactly as the
// requeue test computes it.
bool ExceedsForRequeue(float d2, float maxLength) {
    const float excess = std::sqrt(d2) - maxLength;
    return excess > KedoClothPhysics::kRequeueExcess;
}

// A fibre that used up its visits closes every fibre from its particle for this pass.
[[gnu::noinline]] void CloseAround(KedoClothPhysics::FabricFiber* f, uint32_t generation) {
    KedoClothPhysics::FabricFiber* g = f;
    do {
        g->visits = generation;
        g = g->twin->next;
    } while (g != f);
}

} // namespace

// The rounded root and the rounded difference never decrease as d2 grows, so the test holds from
// one squared length upwards: a search over the bit patterns of the non-negative floats (which
// order as the floats do) finds it, and comparing d2 with it gives the test's answer bit for bit.
// NaN when no squared length passes, so that every comparison with it fails.
float KedoClothPhysics::RequeueLengthSquared(float maxLength) {
    const uint32_t infinity = 0x7f800000u;
    if (!ExceedsForRequeue(FloatFromBits(infinity), maxLength))
        return std::numeric_limits<float>::quiet_NaN();
    if (ExceedsForRequeue(0.0f, maxLength)) return 0.0f;
    uint32_t fails = 0, passes = infinity;
    while (passes - fails > 1) {
        const uint32_t middle = fails + (passes - fails) / 2;
        if (ExceedsForRequeue(FloatFromBits(middle), maxLength))
            passes = middle;
        else
            fails = middle;
    }
    return FloatFromBits(passes);
}

const char* KedoClothPhysics::FindFault(const KedoClothData& c) {
    if (c.edgeCount < 0 || c.particleCount < 0 || c.fixedCount < 0 || c.triangleCount < 0 ||
        c.renderIndexCount < 0 || c.volumeCount < 0)
        return "a negative count";
    if ((c.particleCount && !c.positions) || (c.fixedCount && !c.fixedIndices) ||
        (c.triangleCount && !c.triangles) || (c.renderIndexCount && !c.renderIndices) ||
        (c.edgeCount && !c.edges) || (c.volumeCount && !c.volumes))
        return "an array missing";
    const uint32_t n = uint32_t(c.particleCount);
    for (int64_t i = 0; i < 3 * int64_t(c.particleCount); ++i)
        if (!Finite(c.positions[i])) return "a particle position that is not finite";
    for (int i = 0; i < c.fixedCount; ++i)
        if (uint32_t(c.fixedIndices[i]) >= n) return "a pinned particle index past the particles";
    for (int64_t i = 0; i < 3 * int64_t(c.triangleCount); ++i)
        if (uint32_t(c.triangles[i]) >= n) return "a triangle index past the particles";
    for (int i = 0; i < c.renderIndexCount; ++i)
        if (uint32_t(c.renderIndices[i]) >= n) return "a render index past the particles";
    if (c.edgeCount % 2) return "an odd number of half-edges: twins come in pairs";
    const uint32_t e = uint32_t(c.edgeCount);
    for (uint32_t i = 0; i < e; ++i) {
        const KedoClothVertexEdge& h = c.edges[i];
        if (h.particle < 0 || uint32_t(h.particle) >= n || h.next >= e || h.twin >= e)
            return "a half-edge linking past the cloth";
        if (h.twin != (i ^ 1u)) return "half-edges 2k and 2k + 1 that are not each other's twin";
        if ((i & 1u) && h.particle == c.edges[i - 1].particle) return "a fibre from a particle to itself";
    }
    // With `next` a permutation and the twins an involution, next(twin) and twin(next) are
    // permutations too, so every walk around a particle comes back to its start.
    if (e) {
        uint8_t* seen = NewArray<uint8_t>(int(e));
        if (!seen) return "no memory to check the half-edges";
        for (uint32_t i = 0; i < e; ++i) seen[i] = 0;
        const char* fault = nullptr;
        for (uint32_t i = 0; i < e && !fault; ++i)
            if (seen[c.edges[i].next]++)
                fault = "two half-edges with the same next: the edge cycles do not close";
        KedoFree(seen);
        if (fault) return fault;
    }
    for (int i = 0; i < c.volumeCount; ++i) {
        const KedoClothCollisionVolume& v = c.volumes[i];
        if (!Finite(v.radius) || v.radius < 0.0f)
            return "a collision sphere whose radius is negative or not finite";
        for (int k = 12; k < 16; ++k)
            if (!Finite(v.matrix[k])) return "a collision sphere whose centre is not finite";
    }
    return nullptr;
}

KedoClothPhysics::KedoClothPhysics(const KedoGeometryData& data)
    : mQueue(data.cloth && data.cloth->edgeCount > 0 ? data.cloth->edgeCount : 0, kSentinelKey) {
    mRecord = KedoVertexRecord{};
    mRecord.format = KEDO_FORMAT_NORMAL;
    if (!data.cloth) return;
    const KedoClothData& c = *data.cloth;
    if (const char* fault = FindFault(c)) {
        host::os::Report("KedoClothPhysics: the cloth is left empty: %s\n", fault);
        return;
    }
    mParticleCount = c.particleCount;
    mTriangleCount = c.triangleCount;
    mRenderIndexCount = c.renderIndexCount;
    mFiberCount = c.edgeCount;
    mSphereCount = c.volumeCount;
    if (!Allocate()) {
        host::os::Report("KedoClothPhysics: no memory for a cloth of %d particles\n", c.particleCount);
        mParticleCount = mTriangleCount = mRenderIndexCount = mFiberCount = mSphereCount = 0;
        return;
    }

    for (int i = 0; i < mParticleCount; ++i) {
        mTouchStamps[i] = 0;
        mRestPositions[i] =
            KedoVector4(c.positions[3 * i], c.positions[3 * i + 1], c.positions[3 * i + 2], 0.0f);
        mInverseMasses[i] = 1.0f;
    }
    for (int i = 0; i < c.fixedCount; ++i) mInverseMasses[c.fixedIndices[i]] = 0.0f;
    for (int i = 0; i < 3 * mTriangleCount; ++i) mTriangles[i] = uint16_t(c.triangles[i]);
    for (int i = 0; i < mRenderIndexCount; ++i) mRenderIndices[i] = c.renderIndices[i];

    for (int i = 0; i < mFiberCount; ++i) {
        FabricFiber& f = mFibers[i];
        f.particle = uint32_t(c.edges[i].particle);
        f.visits = 0;
        f.queued = 0;
        f.next = &mFibers[c.edges[i].next];
        f.twin = &mFibers[c.edges[i].twin];
    }
    for (int k = 0; k < mFiberCount; k += 2) {
        FabricFiber& f = mFibers[k];
        FabricFiber& t = *f.twin;
        const float length = Length(mRestPositions[t.particle] - mRestPositions[f.particle]);
        f.restLength = t.restLength = length;
        f.maxLength = t.maxLength = kStretchLimit * length;
        // Two pinned ends give 0/0: neither end moves, so both shares are 0.
        const float ma = mInverseMasses[f.particle];
        const float mb = mInverseMasses[t.particle];
        const float sum = ma + mb;
        f.share = sum > 0.0f ? ma / sum : 0.0f;
        t.share = sum > 0.0f ? mb / sum : 0.0f;
    }
    BuildRings();
    SetRequeueThresholds();

    for (int i = 0; i < mSphereCount; ++i) {
        const KedoClothCollisionVolume& v = c.volumes[i];
        CollisionStruct& s = mSourceSpheres[i];
        s.radius = v.radius;
        s.radiusSquared = v.radius * v.radius;
        s.unused = 0;
        s.objectIndex = v.objectIndex;
        s.centre = KedoVector4(v.matrix[12], v.matrix[13], v.matrix[14], v.matrix[15]);
        mWorkSpheres[i] = s;
    }
}

bool KedoClothPhysics::Allocate() {
    mTouchStamps = NewArray<uint8_t>(mParticleCount);
    mInverseMasses = NewArray<float>(mParticleCount);
    mRestPositions = NewArray<KedoVector4>(mParticleCount);
    mWorkPositions = NewArray<KedoVector4>(mParticleCount);
    mTriangles = NewArray<uint16_t>(3 * mTriangleCount);
    mRenderIndices = NewArray<int>(mRenderIndexCount);
    mFibers = NewArray<FabricFiber>(mFiberCount);
    mRing = NewArray<RingFiber>(2 * mFiberCount + kRingPadding);
    mRingFrom = NewArray<uint32_t>(mFiberCount);
    mRingCount = NewArray<uint16_t>(mFiberCount);
    mSourceSpheres = NewArray<CollisionStruct>(mSphereCount);
    mWorkSpheres = NewArray<CollisionStruct>(mSphereCount);
    return (mTouchStamps || !mParticleCount) && (mInverseMasses || !mParticleCount) &&
           (mRestPositions || !mParticleCount) && (mWorkPositions || !mParticleCount) && mQueue.Valid() &&
           (mTriangles || !mTriangleCount) && (mRenderIndices || !mRenderIndexCount) &&
           (mFibers || !mFiberCount) && ((mRing && mRingFrom && mRingCount) || !mFiberCount) &&
           (mSourceSpheres || !mSphereCount) && (mWorkSpheres || !mSphereCount);
}

void KedoClothPhysics::SetRequeueThresholds() {
    for (int i = 0; i < 2 * mFiberCount; ++i)
        mRing[i].requeueLengthSquared = RequeueLengthSquared(mFibers[mRing[i].fiber].maxLength);
}

void KedoClothPhysics::BuildRings() {
    for (int i = 2 * mFiberCount; i < 2 * mFiberCount + kRingPadding; ++i)
        mRing[i] = RingFiber{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    // Half-edge indices fit 16 bits: twins are 2k and 2k + 1 and twin links have 16 bits.
    for (int i = 0; i < mFiberCount; ++i) mRingFrom[i] = 0; // not placed yet: placed ones are past 0
    uint32_t at = 0;
    for (int i = 0; i < mFiberCount; ++i) {
        if (mRingFrom[i]) continue;
        uint32_t length = 0;
        bool uneven = false;
        const FabricFiber* g = &mFibers[i];
        do {
            mRing[at + length++] = RingFiber{0.0f, uint16_t(g - mFibers), uint16_t(g->particle)};
            uneven = uneven || g->twin->particle != mFibers[i].twin->particle;
            g = g->next->twin;
        } while (g != &mFibers[i]);
        for (uint32_t j = 0; j < length; ++j) {
            mRing[at + length + j] = mRing[at + j];
            mRingFrom[mRing[at + j].fiber] = (at + j + 1) | (uneven ? kUnevenRing : 0u);
            mRingCount[mRing[at + j].fiber] = uint16_t(length - 1);
        }
        at += 2 * length;
    }
}

KedoClothPhysics::~KedoClothPhysics() {
    KedoFree(mTouchStamps);
    KedoFree(mInverseMasses);
    KedoFree(mRestPositions);
    KedoFree(mWorkPositions);
    KedoFree(mTriangles);
    KedoFree(mRenderIndices);
    KedoFree(mFibers);
    KedoFree(mRing);
    KedoFree(mRingFrom);
    KedoFree(mRingCount);
    KedoFree(mSourceSpheres);
    KedoFree(mWorkSpheres);
}

void KedoClothPhysics::Update(KedoCamera* camera, KedoClothGeometry& cloth, const KedoMatrix& world,
                              float dt) {
    const float invDt = 1.0f / dt;
    ApplyExternalForces(cloth, world, invDt);
    ApplyInternalForces(cloth);
    ComputeParticlesPositions(cloth, world, dt);
    SolveElasticContrains(cloth, invDt);
    ComputeNormals(cloth);

    mRecord.streams[KEDO_STREAM_POSITION] = {cloth.GetPositions(), 4, 3, mParticleCount};
    mRecord.streams[KEDO_STREAM_NORMAL] = {cloth.GetNormals(), 4, 3, mParticleCount};
    const KedoSegmentList* segments = cloth.GetSegments();
    if (segments && segments->GetFirst())
        segments->GetFirst()->GetValue()->UpdateProceduralVertexData(camera, mRecord, mRenderIndices,
                                                                     mRenderIndexCount, nullptr, 0);
}

void KedoClothPhysics::ApplyExternalForces(const KedoClothGeometry& cloth, const KedoMatrix& world,
                                           float invDt) {
    // Moving the object blows through the cloth as a wind of its own, limited to 20 units a second.
    KedoVector3 u = (world.position - cloth.GetPreviousTranslation()) * 5.0f * invDt;
    const float u2 = DotProduct(u, u);
    if (u2 > 400.0f) u = u * (20.0f / std::sqrt(u2));
    const KedoVector4 w = world.UnrotateVector(KedoVector4(cloth.mWind - u, 0.0f));
    const KedoVector4 g = world.UnrotateVector(mGravity);

    const KedoVector4* velocities = cloth.GetVelocities();
    const KedoVector4* normals = cloth.GetNormals();
    for (int i = 0; i < mParticleCount; ++i) {
        const KedoVector4& n = normals[i];
        const float s = 4.0f * DotProduct(w - velocities[i], n);
        mWorkPositions[i] = KedoVector4((g + n * s) * mInverseMasses[i], 1.0f);
    }
}

// Called for every fibre queued, from the stages' inner loops.
[[gnu::always_inline]] inline void KedoClothPhysics::Queue(uint32_t fi, float excess) {
    // The queue keeps one entry free; when it is full the worst fibre gives up its place and its
    // marks, so that later passes can queue it again.
    if (mQueue.GetCount() >= mQueue.GetCapacity() - 1) {
        const uint32_t dropped = mQueue.GetTop().value;
        mFibers[dropped].queued = 0;
        mFibers[dropped ^ 1u].queued = 0;
        mQueue.Pop();
    }
    FabricFiber* f = &mFibers[fi];
    f->queued = 1;
    mFibers[fi ^ 1u].queued = 1;
    mQueue.Push(fi, excess < kMaxKey ? excess : kMaxKey);
    f->visits = f->visits + 1;
    if (f->visits >= mGeneration) CloseAround(f, mGeneration);
}

void KedoClothPhysics::ApplyInternalForces(const KedoClothGeometry& cloth) {
    const KedoVector4* p = cloth.GetPositions();
    const KedoVector4* v = cloth.GetVelocities();
    // One fibre pair's queueing and forces, from its direction d, length and spring factor s
    // (unused when the length is 0).
    auto finish = [&](int k, const KedoVector3& d, float length, float s) {
        FabricFiber* f = &mFibers[k];
        const FabricFiber* t = f + 1;
        if (length > f->maxLength && f->visits < mGeneration) Queue(uint32_t(k), length - f->maxLength);
        // Coincident particles give no direction to pull along (and 0/0 below): no force.
        const float lengthSquared = length * length;
        if (lengthSquared == 0.0f) return;
        KedoVector4& accA = mWorkPositions[f->particle];
        KedoVector4& accB = mWorkPositions[t->particle];
        accA = accA + d * (f->share * s);
        accB = accB - d * (t->share * s);
    };
    // Four pairs at a time for the lengths and spring factors, lane by lane the scalar arithmetic
    // below in its order; the queueing and the sums into the particles then go pair by pair, in
    // the fibres' order, as they would one at a time.
    const int grouped = mFiberCount / 8 * 8;
    alignas(16) float dx[4], dy[4], dz[4], lengths[4], factors[4];
    for (int k = 0; k < grouped; k += 8) {
        const FabricFiber* f = &mFibers[k];
        __m128 ax = _mm_loadu_ps(&p[f[0].particle].x), ay = _mm_loadu_ps(&p[f[2].particle].x);
        __m128 az = _mm_loadu_ps(&p[f[4].particle].x), aw = _mm_loadu_ps(&p[f[6].particle].x);
        __m128 bx = _mm_loadu_ps(&p[f[1].particle].x), by = _mm_loadu_ps(&p[f[3].particle].x);
        __m128 bz = _mm_loadu_ps(&p[f[5].particle].x), bw = _mm_loadu_ps(&p[f[7].particle].x);
        __m128 vax = _mm_loadu_ps(&v[f[0].particle].x), vay = _mm_loadu_ps(&v[f[2].particle].x);
        __m128 vaz = _mm_loadu_ps(&v[f[4].particle].x), vaw = _mm_loadu_ps(&v[f[6].particle].x);
        __m128 vbx = _mm_loadu_ps(&v[f[1].particle].x), vby = _mm_loadu_ps(&v[f[3].particle].x);
        __m128 vbz = _mm_loadu_ps(&v[f[5].particle].x), vbw = _mm_loadu_ps(&v[f[7].particle].x);
        _MM_TRANSPOSE4_PS(ax, ay, az, aw);
        _MM_TRANSPOSE4_PS(bx, by, bz, bw);
        _MM_TRANSPOSE4_PS(vax, vay, vaz, vaw);
        _MM_TRANSPOSE4_PS(vbx, vby, vbz, vbw);
        const __m128 ddx = _mm_sub_ps(bx, ax), ddy = _mm_sub_ps(by, ay), ddz = _mm_sub_ps(bz, az);
        const __m128 dvx = _mm_sub_ps(vbx, vax), dvy = _mm_sub_ps(vby, vay), dvz = _mm_sub_ps(vbz, vaz);
        const __m128 length = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(ddx, ddx), _mm_mul_ps(ddy, ddy)), _mm_mul_ps(ddz, ddz)));
        const __m128 rest = _mm_setr_ps(f[0].restLength, f[2].restLength, f[4].restLength, f[6].restLength);
        const __m128 spring =
            _mm_mul_ps(_mm_set1_ps(kStiffness), _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(rest, length)));
        const __m128 dot =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dvx, ddx), _mm_mul_ps(dvy, ddy)), _mm_mul_ps(dvz, ddz));
        const __m128 damping = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kDamping), dot), _mm_mul_ps(length, length));
        _mm_store_ps(dx, ddx);
        _mm_store_ps(dy, ddy);
        _mm_store_ps(dz, ddz);
        _mm_store_ps(lengths, length);
        _mm_store_ps(factors, _mm_add_ps(spring, damping));
        for (int j = 0; j < 4; ++j)
            finish(k + 2 * j, KedoVector3(dx[j], dy[j], dz[j]), lengths[j], factors[j]);
    }
    for (int k = grouped; k < mFiberCount; k += 2) {
        const FabricFiber* f = &mFibers[k];
        const uint32_t a = f[0].particle;
        const uint32_t b = f[1].particle;
        const KedoVector3 d = p[b] - p[a];
        const KedoVector3 dv = v[b] - v[a];
        const float length = Length(d);
        const float s =
            kStiffness * (1.0f - f->restLength / length) + kDamping * DotProduct(dv, d) / (length * length);
        finish(k, d, length, s);
    }
}

// Inlined into the projection loop, where nearly every call finds its particle outside every sphere.
[[gnu::always_inline]] inline bool KedoClothPhysics::PushOut(KedoVector4& p) const {
    bool touched = false;
    for (int i = 0; i < mSphereCount; ++i) {
        const CollisionStruct& sphere = mWorkSpheres[i];
        const KedoVector3 d = p - sphere.centre;
        const float d2 = DotProduct(d, d);
        if (!(d2 < sphere.radiusSquared)) continue;
        const float length = std::sqrt(d2);
        // A particle at the very centre has no way out of its own: it leaves upwards in the cloth's
        // frame rather than through a division by zero.
        p = length > 0.0f
                ? KedoVector4(sphere.centre + d * (sphere.radius / length), 1.0f)
                : KedoVector4(sphere.centre.x, sphere.centre.y + sphere.radius, sphere.centre.z, 1.0f);
        touched = true;
    }
    return touched;
}

void KedoClothPhysics::ComputeParticlesPositions(const KedoClothGeometry& cloth, const KedoMatrix& world,
                                                 float dt) {
    for (int i = 0; i < mSphereCount; ++i) {
        const CollisionStruct& source = mSourceSpheres[i];
        CollisionStruct& work = mWorkSpheres[i];
        const KedoTransformContraintGeometry* bone = cloth.GetCollisionGeometry(i);
        // A sphere whose bone was never bound (a copy of a tree that lacks it) takes no part.
        work.radius = source.radius;
        work.radiusSquared = bone ? source.radiusSquared : 0.0f;
        if (!bone) continue;
        const KedoMatrix& m = bone->GetMatrix();
        const KedoVector4& c = source.centre;
        const KedoVector3 placed(c.x * m.right.x + c.y * m.up.x + c.z * m.front.x + c.w * m.position.x,
                                 c.x * m.right.y + c.y * m.up.y + c.z * m.front.y + c.w * m.position.y,
                                 c.x * m.right.z + c.y * m.up.z + c.z * m.front.z + c.w * m.position.z);
        work.centre = world.UnrotateVector(KedoVector4(placed - world.position, 0.0f));
    }

    ++mFrameStamp;
    const KedoVector4* p = cloth.GetPositions();
    const KedoVector4* v = cloth.GetVelocities();
    for (int i = 0; i < mParticleCount; ++i) {
        KedoVector4& work = mWorkPositions[i];
        KedoVector4 next = p[i] + (v[i] + work * (dt / 2.0f)) * dt;
        if (mInverseMasses[i] > 0.0f && PushOut(next)) mTouchStamps[i] = mFrameStamp;
        work = KedoVector4(next, 1.0f);
    }

    for (int k = 0; k < mFiberCount; k += 2) {
        FabricFiber* f = &mFibers[k];
        FabricFiber* t = f + 1;
        const uint32_t a = f->particle;
        const uint32_t b = t->particle;
        if (!f->queued && (mTouchStamps[a] == mFrameStamp || mTouchStamps[b] == mFrameStamp)) {
            const float length = Length(mWorkPositions[b] - mWorkPositions[a]);
            if (length > f->maxLength && f->visits < mGeneration) Queue(uint32_t(k), length - f->maxLength);
        }
        f->visits = mGeneration;
        t->visits = mGeneration;
    }
}

// Four fibres of a ring at a time: their squared lengths (each lane's arithmetic is the scalar
// DotProduct's, in its order) against their thresholds; the last one or two of a ring one by one,
// which costs less than a group. Lengths come first because they do not change during the walk,
// while queueing one fibre can change the marks of the others, which are therefore read only when
// their fibre's turn comes, in ring order.
[[gnu::always_inline]] inline void KedoClothPhysics::RequeueRing(uint32_t start, uint32_t generation) {
    const KedoVector4* const P = mWorkPositions;
    const uint32_t from = mRingFrom[start];
    const RingFiber* ring = &mRing[from & ~kUnevenRing];
    int left = mRingCount[start];
    auto requeue = [&](uint32_t gi, float e2) {
        const FabricFiber& g = mFibers[gi];
        if (g.queued || g.visits >= generation) return;
        Queue(gi, std::sqrt(e2) - g.maxLength);
    };
    if (from & kUnevenRing) {
        // Links that let a ring's fibres end at different particles: each length from its own end.
        for (; left > 0; --left, ++ring) {
            const KedoVector3 e = P[mFibers[ring->fiber ^ 1u].particle] - P[ring->particle];
            const float e2 = DotProduct(e, e);
            if (e2 >= ring->requeueLengthSquared) requeue(ring->fiber, e2);
        }
        return;
    }
    const KedoVector4 c = P[mFibers[start ^ 1u].particle];
    if (left >= 3) {
        const __m128 cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y), cz = _mm_set1_ps(c.z);
        alignas(16) float lengths[4];
        for (; left >= 3; left -= 4, ring += 4) {
            // Lanes past the ring's end read the entries after it (the array has padding for
            // them) and are masked off.
            __m128 x = _mm_loadu_ps(&P[ring[0].particle].x);
            __m128 y = _mm_loadu_ps(&P[ring[1].particle].x);
            __m128 z = _mm_loadu_ps(&P[ring[2].particle].x);
            __m128 w = _mm_loadu_ps(&P[ring[3].particle].x);
            _MM_TRANSPOSE4_PS(x, y, z, w);
            const __m128 ex = _mm_sub_ps(cx, x), ey = _mm_sub_ps(cy, y), ez = _mm_sub_ps(cz, z);
            const __m128 e2 =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
            const __m128 t01 = _mm_loadu_ps(&ring[0].requeueLengthSquared);
            const __m128 t23 = _mm_loadu_ps(&ring[2].requeueLengthSquared);
            const __m128 thresholds = _mm_shuffle_ps(t01, t23, _MM_SHUFFLE(2, 0, 2, 0));
            unsigned mask = unsigned(_mm_movemask_ps(_mm_cmpge_ps(e2, thresholds)));
            if (left < 4) mask &= (1u << left) - 1u;
            if (!mask) continue;
            _mm_store_ps(lengths, e2);
            do {
                const int lane = __builtin_ctz(mask);
                mask &= mask - 1u;
                requeue(ring[lane].fiber, lengths[lane]);
            } while (mask);
        }
    }
    for (; left > 0; --left, ++ring) {
        const KedoVector3 e = c - P[ring->particle];
        const float e2 = DotProduct(e, e);
        if (e2 >= ring->requeueLengthSquared) requeue(ring->fiber, e2);
    }
}

void KedoClothPhysics::SolveElasticContrains(const KedoClothGeometry& cloth, float invDt) {
    mGeneration += kGenerationStep;
    const uint32_t generation = mGeneration;
    FabricFiber* const fibers = mFibers;
    KedoVector4* const P = mWorkPositions;
    int projections = 0;
    while (mQueue.GetCount() > 0) {
        const uint32_t fi = mQueue.GetTop().value;
        FabricFiber& f = fibers[fi];
        FabricFiber& t = fibers[fi ^ 1u];
        f.queued = 0;
        t.queued = 0;
        mQueue.Pop();
        ++projections;

        const uint32_t a = f.particle;
        const uint32_t b = t.particle;
        const KedoVector3 d = P[b] - P[a];
        const float length = Length(d);
        // Particles that met exactly give no direction to correct along.
        if (length > 0.0f) {
            const float s = 1.0f - f.maxLength / length;
            P[a] = P[a] + d * (s * f.share);
            P[b] = P[b] - d * (s * t.share);
        }
        if (mInverseMasses[a] > 0.0f) PushOut(P[a]);
        if (mInverseMasses[b] > 0.0f) PushOut(P[b]);

        // The fibres around both ends may now be overstretched in turn: f's ring ends at b, t's at
        // a. A fibre is requeued when its length passes the requeue threshold, which is compared on
        // the squared length; the root is taken only for the key.
        RequeueRing(fi, generation);
        RequeueRing(fi ^ 1u, generation);

        if (projections > mFiberCount) EmptyQueue();
    }

    KedoVector4* p = cloth.GetPositions();
    KedoVector4* v = cloth.GetVelocities();
    for (int i = 0; i < mParticleCount; ++i) {
        v[i] = KedoVector4((P[i] - p[i]) * invDt, 1.0f);
        p[i] = P[i];
    }
}

void KedoClothPhysics::ComputeNormals(const KedoClothGeometry& cloth) const {
    const KedoVector4* p = cloth.GetPositions();
    KedoVector4* n = cloth.GetNormals();
    for (int i = 0; i < mParticleCount; ++i) n[i] = KedoVector4(0.0f, 0.0f, 0.0f, 0.0f);
    for (int k = 0; k < mTriangleCount; ++k) {
        const uint16_t* tri = &mTriangles[3 * k];
        const KedoVector4& p0 = p[tri[0]];
        const KedoVector3 face = CrossProduct(p[tri[1]] - p0, p[tri[2]] - p0);
        for (int j = 0; j < 3; ++j) n[tri[j]] = n[tri[j]] + face;
    }
    for (int i = 0; i < mParticleCount; ++i) {
        const float length = std::sqrt(DotProduct(n[i], n[i]) + 1e-8f);
        n[i] = KedoVector4(n[i].x / length, n[i].y / length, n[i].z / length, 1.0f);
    }
}

void KedoClothPhysics::RestorePosition(KedoClothGeometry& cloth) {
    KedoVector4* p = cloth.GetPositions();
    for (int i = 0; i < mParticleCount; ++i) p[i] = mRestPositions[i];
    ComputeNormals(cloth);
}

void KedoClothPhysics::Scale(float s) {
    for (int i = 0; i < mParticleCount; ++i) mRestPositions[i] = KedoVector4(mRestPositions[i] * s, 1.0f);
    for (int i = 0; i < mFiberCount; ++i) {
        mFibers[i].restLength *= s;
        mFibers[i].maxLength *= s;
    }
    SetRequeueThresholds();
    for (CollisionStruct* set : {mSourceSpheres, mWorkSpheres})
        for (int i = 0; i < mSphereCount; ++i) {
            CollisionStruct& sphere = set[i];
            sphere.radius *= s;
            sphere.radiusSquared *= s * s;
            sphere.centre =
                KedoVector4(sphere.centre.x * s, sphere.centre.y * s, sphere.centre.z * s, sphere.centre.w);
        }
}

void KedoClothPhysics::EmptyQueue() {
    while (mQueue.GetCount() > 0) {
        const uint32_t fi = mQueue.GetTop().value;
        mFibers[fi].queued = 0;
        mFibers[fi ^ 1u].queued = 0;
        mQueue.Pop();
    }
}
