// The cloth simulation shared by every copy of a cloth geometry: topology, masses, fibres (half-edge
// pairs acting as damped springs), collision spheres and scratch arrays. Each copy keeps its own
// positions, velocities and normals; a step runs in the cloth object's own frame.
//
// A fibre stretched beyond 102 % of its rest length waits in a max-priority queue keyed by its
// excess and is pulled back by a position projection, the worst first. Budgets keep a step bounded:
// at most 32 queue entries per fibre per projection pass (the generation grows by 32 a pass and a
// fibre's visit counter may not reach it) and about one projection per fibre in all.
//
// The half-edge data must hold twins as fibres 2k and 2k + 1 and a `next` that is a permutation, so
// that every walk around a particle returns to where it started; FindFault checks it, and a cloth
// built from data that fails it gets no particles at all.
#pragma once

#include <cstdint>

#include "engine/core/KedoUnknown.h"
#include "engine/core/KedoVector.h"
#include "engine/scene/cloth/KedoClothStretchQueue.h"
#include "engine/scene/mesh/KedoMeshContext.h"

class KedoCamera;
class KedoClothGeometry;
class KedoMatrix;

class KedoClothPhysics : public KedoUnknown {
public:
    // One half-edge: a spring from its particle to its twin's.
    struct FabricFiber {
        uint32_t particle;
        uint32_t visits : 31; // compared with the generation
        uint32_t queued : 1;  // set on a fibre and its twin while one of them is in the stretch queue
        float share;          // this end's share of a correction: m_a / (m_a + m_b), inverse masses
        float restLength;
        float maxLength; // kStretchLimit x rest length
        FabricFiber* twin;
        FabricFiber* next; // the following half-edge of the mesh's edge cycle
    };
    // A sphere riding on a bone node: the centre in the bone's frame (source set) or in the cloth's
    // frame for the current step (work set).
    struct CollisionStruct {
        KedoVector4 centre;
        float radius;
        float radiusSquared;
        uint32_t unused;
        uint32_t objectIndex; // pre-order index of the bone node in the object tree
    };
    // Entries name a fibre by its index in the fibre array.
    using ElasticStretchContraint = KedoClothStretchQueue;

    static constexpr float kStretchLimit = 1.02f;
    // Key of the queue's sentinel entry; every pushed key stays below it.
    static constexpr float kSentinelKey = 128.0f;
    // Spring stiffness and damping per unit of reduced inverse mass; the damping is the square root
    // of 10110.4756.
    static constexpr float kStiffness = 2526.6189f;
    static constexpr float kDamping = 100.55086f;
    // Fibres around a projected one are requeued only beyond this excess.
    static constexpr float kRequeueExcess = 0.01f;
    static constexpr uint32_t kGenerationStep = 32;

    // Builds everything from the cloth data (null: an empty cloth). Data that FindFault rejects is
    // reported and gives an empty cloth.
    explicit KedoClothPhysics(const KedoGeometryData& data);
    ~KedoClothPhysics() override;
    KedoClothPhysics(const KedoClothPhysics&) = delete;
    KedoClothPhysics& operator=(const KedoClothPhysics&) = delete;

    // Why the data cannot be simulated safely, or null when it can: counts, every index, twins in
    // pairs, `next` a permutation, no fibre from a particle to itself, finite positions and spheres.
    static const char* FindFault(const KedoClothData& data);
    // The least squared length whose square root exceeds maxLength by more than kRequeueExcess, in
    // float arithmetic as the requeue test computes it (NaN when none does), so that comparing a
    // squared length with it answers that test without the root.
    static float RequeueLengthSquared(float maxLength);

    // One step of dt seconds for the cloth drawn with `world`: the stages below in order, then the
    // cloth's first segment takes the new positions and normals through the render indices.
    void Update(KedoCamera* camera, KedoClothGeometry& cloth, const KedoMatrix& world, float dt);
    void ApplyExternalForces(const KedoClothGeometry& cloth, const KedoMatrix& world, float invDt);
    void ApplyInternalForces(const KedoClothGeometry& cloth);
    void ComputeParticlesPositions(const KedoClothGeometry& cloth, const KedoMatrix& world, float dt);
    void SolveElasticContrains(const KedoClothGeometry& cloth, float invDt);
    void ComputeNormals(const KedoClothGeometry& cloth) const;
    // The cloth's positions take the rest shape and its normals are recomputed; velocities stay.
    void RestorePosition(KedoClothGeometry& cloth);
    // Rest positions, fibre lengths and both sphere sets, for a uniform scale of the cloth.
    void Scale(float s);

    int GetParticleCount() const { return mParticleCount; }
    const float* GetInverseMasses() const { return mInverseMasses; }
    const KedoVector4* GetRestPositions() const { return mRestPositions; }
    int GetTriangleCount() const { return mTriangleCount; }
    int GetRenderIndexCount() const { return mRenderIndexCount; }
    const int* GetRenderIndices() const { return mRenderIndices; }
    int GetFiberCount() const { return mFiberCount; }
    const FabricFiber* GetFibers() const { return mFibers; }
    int GetSphereCount() const { return mSphereCount; }
    const CollisionStruct* GetSourceSpheres() const { return mSourceSpheres; }
    const CollisionStruct* GetWorkSpheres() const { return mWorkSpheres; }
    const KedoVector4* GetWorkPositions() const { return mWorkPositions; }
    const ElasticStretchContraint& GetQueue() const { return mQueue; }
    uint32_t GetGeneration() const { return mGeneration; }
    uint8_t GetFrameStamp() const { return mFrameStamp; }
    const uint8_t* GetTouchStamps() const { return mTouchStamps; }
    const KedoVertexRecord& GetVertexRecord() const { return mRecord; }

    // World-space acceleration of every free particle.
    KedoVector4 mGravity{0.0f, -9.8f, 0.0f, 1.0f};

private:
    // Puts f in the stretch queue with key `excess` (limited below the sentinel) and counts the
    // visit; a fibre that used up its visits closes every fibre around its particle for this pass.
    void Queue(uint32_t f, float excess);
    // Takes everything out of the queue, clearing the queued marks.
    void EmptyQueue();
    // Queues every fibre around the far end of `start` that is overstretched and free to queue.
    void RequeueRing(uint32_t start, uint32_t generation);
    // Moves p out of every sphere of the step that holds it; true when one did.
    bool PushOut(KedoVector4& p) const;
    bool Allocate();
    // Lays out the fibres ending at each particle in the order the projection walks them.
    void BuildRings();
    // Sets every fibre's requeue threshold from its maximum length.
    void SetRequeueThresholds();

    int mParticleCount = 0;
    uint8_t mFrameStamp = 0;
    uint8_t* mTouchStamps = nullptr;
    float* mInverseMasses = nullptr;
    KedoVector4* mRestPositions = nullptr;
    int mTriangleCount = 0;
    uint16_t* mTriangles = nullptr;
    int mRenderIndexCount = 0;
    int* mRenderIndices = nullptr;
    int mFiberCount = 0;
    FabricFiber* mFibers = nullptr;
    // One fibre of a ring: its index, the particle at its far end (its own particle) and the least
    // squared length whose square root exceeds its maximum length by more than kRequeueExcess (NaN
    // when none does), so that a neighbour is tested for requeueing without a square root.
    struct RingFiber {
        float requeueLengthSquared;
        uint16_t fiber; // half-edges and particles fit 16 bits: the data links them with 16 bits
        uint16_t particle;
    };
    // The fibres around a particle, g, twin(next(g)), ... (all end at the particle when the links
    // follow the faces): each such cycle is stored twice in a row, so that the walk from any of its
    // fibres round to the one before it reads mRing[mRingFrom[f]] onward for mRingCount[f] entries.
    RingFiber* mRing = nullptr;
    // Entries after the rings, read by the last group of four of the last ring.
    static constexpr int kRingPadding = 3;
    // Marks, in mRingFrom, a ring whose fibres do not all end at one particle: data whose `next`
    // links do not follow the faces can give one, and it is walked one fibre at a time.
    static constexpr uint32_t kUnevenRing = 1u << 31;
    uint32_t* mRingFrom = nullptr;
    uint16_t* mRingCount = nullptr;
    KedoVertexRecord mRecord{};
    int mSphereCount = 0;
    CollisionStruct* mSourceSpheres = nullptr;
    ElasticStretchContraint mQueue;
    uint32_t mGeneration = kGenerationStep;
    KedoVector4* mWorkPositions = nullptr;
    CollisionStruct* mWorkSpheres = nullptr;
};
