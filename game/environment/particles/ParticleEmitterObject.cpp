#include "game/environment/particles/ParticleEmitterObject.h"

#include "engine/core/KedoRand.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/environment/particles/EmitterPoint.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitter.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

KEDO_TYPE_DEFINE(ParticleEmitterObject);

namespace {

constexpr float kLaterCommitInterval = 0.3f;
constexpr float kSplitScreenCommitInterval = 0.15f;
constexpr float kFadeBand = 200.0f;    // the distance fade before the cull distance
constexpr float kDetailStart = 100.0f; // detail distance where the size multiplier starts
constexpr float kDetailStep = 120.0f;  // detail distance per dropped detail class

float Length(const KedoVector3& v) {
    return std::sqrt(DotProduct(v, v));
}

// Whether the three rotation rows of m are the rows kept, bit for bit: a comparison of values would
// take -0 for 0.
bool SameRows(const KedoMatrix& m, const KedoVector4 (&rows)[3]) {
    static_assert(sizeof(KedoVector4) == sizeof(__m128i));
    const auto load = [](const KedoVector4& v) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v));
    };
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(load(m.right), load(rows[0])),
                                                     _mm_cmpeq_epi32(load(m.up), load(rows[1]))),
                                       _mm_cmpeq_epi32(load(m.front), load(rows[2])));
    return _mm_movemask_epi8(same) == 0xFFFF;
}

// Bit for bit, so that a signed zero that moved counts as a move.
bool SameBits(const KedoVector3& a, const KedoVector3& b) {
    return std::memcmp(&a, &b, sizeof(KedoVector3)) == 0;
}

} // namespace

void ParticleEmitterObject::WorldTransform(KedoQuaternion& q, KedoVector3& p) const {
    // Nearly every emitter stands alone, and most of them keep their heading: that case is read
    // straight from the object and goes no further than the comparison.
    if (!GetParent() && mTurnKnown) {
        const KedoMatrix own = GetObjectMatrix();
        if (SameRows(own, mTurnRows)) {
            q = mTurnQuaternion;
            p = KedoVector3(own.position.x, own.position.y, own.position.z);
            return;
        }
    }
    TurnTransform(q, p);
}

void ParticleEmitterObject::TurnTransform(KedoQuaternion& q, KedoVector3& p) const {
    // Without a parent the world matrix is the object's own, whose rotation rows are kept.
    const KedoMatrix world = GetParent() ? GetWorldMatrix(nullptr) : GetObjectMatrix();
    // The quaternion is made from the rotation rows alone; rows equal to the last bit for bit make
    // the same one (a comparison of values would take -0 for 0).
    if (!mTurnKnown || !SameRows(world, mTurnRows)) {
        mTurnQuaternion = KedoQuaternion(world);
        mTurnRows[0] = world.right;
        mTurnRows[1] = world.up;
        mTurnRows[2] = world.front;
        mTurnKnown = true;
    }
    q = mTurnQuaternion;
    p = KedoVector3(world.position.x, world.position.y, world.position.z);
}

ParticleEmitterObject::ParticleEmitterObject(ParticleEmitterDesc* desc, const KedoQuaternion& q,
                                             const KedoVector3& p)
    : KedoObject("Particle_Emitter"), mDesc(desc), mAllMaintain(desc->AllMaintainMatrix()) {
    mDesc->AddRef();
    SetRotation(q);
    SetPosition(p);
    mVisCentre = p + desc->mVisOffset;
    mExtents = desc->mBoundingBox;
    mPathRadius = desc->mBoundingRadius;
    SetDimensions(
        KedoVector4(desc->mBoundingBox.x, desc->mBoundingBox.y, desc->mBoundingBox.z, desc->mBoundingRadius));
    for (ParticleEmitterDesc* d = desc; d; d = d->mNextEmitter) {
        auto* emitter = new ParticleEmitter(d, d->GetLifeTime());
        if (!emitter) continue;
        if (!mEmitters.Append(emitter)) emitter->Release();
    }
}

ParticleEmitterObject::~ParticleEmitterObject() {
    for (auto* node = mEmitters.GetFirst(); node; node = node->GetNext()) node->GetValue()->Release();
    mEmitters.RemoveAll();
    if (mNewestPoint) {
        if (EmitterPoint* prev = mNewestPoint->GetPrev()) prev->Release();
        mNewestPoint->Release();
    }
    mDesc->Release();
}

int ParticleEmitterObject::CountPoints() const {
    int count = 0;
    for (const EmitterPoint* p = mNewestPoint; p; p = p->GetPrev()) ++count;
    return count;
}

bool ParticleEmitterObject::RegisterFirstMatrix() {
    if (mNewestPoint) return true;
    KedoQuaternion q;
    KedoVector3 p;
    WorldTransform(q, p);
    mNewestPoint = EmitterPoint::Get(q, p, 0.0f);
    if (!mNewestPoint) return false;
    // A recycled point still carries its last user's values.
    mNewestPoint->burst = 0;
    mNewestPoint->velocity = KedoVector3(0.0f, 0.0f, 0.0f);
    mVisCentre = p + mDesc->mVisOffset;
    mPathEndsKnown = false;
    return true;
}

void ParticleEmitterObject::RegisterStep(float t, bool) {
    if (!mNewestPoint && !RegisterFirstMatrix()) return;
    KedoQuaternion q;
    KedoVector3 p;
    WorldTransform(q, p);
    EmitterPoint* newest = mNewestPoint;
    const float dt = t - newest->time;
    EmitterPoint* prev = newest->GetPrev();
    if (prev && mAllMaintain) {
        prev->duration += dt;
        newest->time = t;
        prev->rotation = q;
        prev->position = p;
        return;
    }
    const KedoVector3 v = dt > 0.0f ? (p - newest->position) * (1.0f / dt) : KedoVector3(0.0f, 0.0f, 0.0f);
    EmitterPoint* n = nullptr;
    if (!prev || mCommitCountdown <= 0.0f) n = EmitterPoint::Get(q, p, t);
    if (n && prev && !newest->burst) {
        const KedoVector3 dv = v - prev->velocity;
        const KedoQuaternion& r = newest->rotation;
        const bool steady = DotProduct(dv, dv) <= 0.0001f && std::fabs(r.x - q.x) <= 0.1f &&
                            std::fabs(r.y - q.y) <= 0.1f && std::fabs(r.z - q.z) <= 0.1f &&
                            (dt != 0.0f || (p.x == newest->position.x && p.y == newest->position.y &&
                                            p.z == newest->position.z));
        if (steady) {
            n->Release();
            n = nullptr;
        }
    }
    if (n) {
        n->duration = 0.0f;
        n->burst = 0;
        n->velocity = KedoVector3(0.0f, 0.0f, 0.0f);
        newest->next = n->index;
        n->prev = newest->index;
        newest->velocity = v;
        newest->duration = dt;
        if (prev) prev->Release();
        for (auto* node = mEmitters.GetFirst(); node; node = node->GetNext())
            node->GetValue()->HoldPoint(newest);
        mNewestPoint = n;
        return;
    }
    if (prev) {
        // The newest point is the moving head of the path: the last segment stretches.
        prev->duration += dt;
        newest->time = t;
        newest->position = p;
        prev->velocity = (newest->position - prev->position) * (1.0f / (prev->duration + 0.0001f));
    }
}

void ParticleEmitterObject::StopEmitters() {
    for (auto* node = mEmitters.GetFirst(); node; node = node->GetNext()) node->GetValue()->mStopTime = mAge;
    if (!mStopped) {
        mStopped = true;
        KindChanged();
    }
}

void ParticleEmitterObject::UnPause() {
    if (mPaused) mCommitCountdown = 0.0f;
    mPaused = false;
}

void ParticleEmitterObject::Stop() {
    StopEmitters();
}

void ParticleEmitterObject::AddParticle() {
    RegisterStep(mAge);
    if (mNewestPoint) mNewestPoint->burst = 1;
}

bool ParticleEmitterObject::Update(float dt) {
    if (!IsLive() && !mStopped) StopEmitters();
    if (GetParent()) {
        mWasAttached = true;
    } else if (mWasAttached) {
        // An emitter whose parent lets it go stops emitting.
        if (!mStopped) StopEmitters();
        mWasAttached = false;
    }
    mAge += dt;
    if (!mStopped && !mPaused && mIntensity > 0.0f) {
        mCommitCountdown -= dt;
        RegisterStep(mAge);
        if (mCommitCountdown <= 0.0f) {
            mCommitCountdown = mCommitInterval;
            mCommitInterval = kLaterCommitInterval;
        }
    }
    const bool chain = mNewestPoint && mNewestPoint->GetPrev();
    if (chain) {
        for (auto* node = mEmitters.GetFirst(); node;) {
            auto* next = node->GetNext();
            ParticleEmitter* e = node->GetValue();
            if (mAge > e->mStopTime + e->mDesc->mMaxParticleLife) {
                e->Release();
                mEmitters.Remove(node);
            } else if (e->HasDeadParticle(mAge)) {
                e->DropDeadParticles(mAge, mNewestPoint);
            }
            node = next;
        }
    } else if (mStopped) {
        return false;
    }
    if (mEmitters.GetCount() == 0) return false;
    if (chain) {
        const EmitterPoint* oldest = OldestPoint();
        const KedoVector3& head = mNewestPoint->position;
        // A path whose ends stay where they were (a still emitter, or one whose particles are
        // still alive at the start of its path) has the box it had.
        if (mPathEndsKnown && SameBits(oldest->position, mPathEnds[0]) && SameBits(head, mPathEnds[1]))
            return true;
        mPathEnds[0] = oldest->position;
        mPathEnds[1] = head;
        const KedoVector3 centre = (oldest->position + head) * 0.5f;
        const KedoVector3& box = mDesc->mBoundingBox;
        mExtents = KedoVector3(std::fabs(centre.x - head.x) + box.x, std::fabs(centre.y - head.y) + box.y,
                               std::fabs(centre.z - head.z) + box.z);
        mPathRadius = Length(mExtents);
        mVisCentre = centre + mDesc->mVisOffset;
        const KedoVector3 size = (mExtents + box) * 2.0f;
        mDimensions = KedoVector4(size.x, size.y, size.z, 2.0f * (mPathRadius + mDesc->mBoundingRadius));
        mPathEndsKnown = true;
    }
    return true;
}

const EmitterPoint* ParticleEmitterObject::OldestPoint() const {
    // Each child emitter holds every point from its current one to the one before the newest, and
    // the object holds those two: no point of the path is free from the earliest current point on,
    // so that one is the oldest, and the only current point with nothing before it. Before the
    // first commit no child holds a point, and the path is walked back from its head.
    for (auto* node = mEmitters.GetFirst(); node; node = node->GetNext())
        if (const EmitterPoint* current = node->GetValue()->mCurrentPoint; current && current->prev < 0)
            return current;
    const EmitterPoint* oldest = mNewestPoint;
    while (const EmitterPoint* before = oldest->GetPrev()) oldest = before;
    return oldest;
}

void ParticleEmitterObject::SetPointMatrix(int n, const KedoQuaternion& q, const KedoVector3& p) {
    if (!mNewestPoint) return;
    EmitterPoint* point = mNewestPoint;
    while (EmitterPoint* before = point->GetPrev()) point = before;
    for (int i = 0; i < n; ++i) {
        EmitterPoint* next = point->GetNext();
        if (!next) break;
        point = next;
    }
    point->burst = 1;
    point->rotation = q;
    point->position = p;
    point->duration = 0.0f;
    point->time = 0.0f;
    point->seed = std::uint8_t(KedoRand() & 0xFF);
    if (EmitterPoint* before = point->GetPrev()) {
        before->velocity = p - before->position;
        mAge = 0.0f;
    } else {
        point->duration = 1.0f;
        for (auto* node = mEmitters.GetFirst(); node; node = node->GetNext()) {
            ParticleEmitter* e = node->GetValue();
            if (e->mCurrentPoint) e->mSeed = e->mCurrentPoint->seed;
        }
    }
}

KedoSphere ParticleEmitterObject::GetVisTestSphere(const KedoObject*) const {
    KedoSphere sphere;
    sphere.position = KedoVector4(mVisCentre.x, mVisCentre.y, mVisCentre.z, 1.0f);
    sphere.size = KedoVector3(mDimensions.x, mDimensions.y, mDimensions.z);
    sphere.radius = Length(sphere.size);
    return sphere;
}

void ParticleEmitterObject::RenderAll(KedoCamera* camera, const KedoMatrix&, unsigned int) const {
    if (!KedoSceneManager::sRenderTransparentState || KedoSceneManager::sRenderShadowState) return;
    if (mHidden || mIntensity <= 0.0f || !mNewestPoint || !camera) return;
    const short frame = ParticleManager::GetFrameCounter();
    if (mFrameStamp == frame) return;
    mFrameStamp = frame;

    const bool stopped = mStopped || (mWasAttached && !GetParent());
    if (!mPaused && !stopped) {
        // The head of the path follows the emitter exactly.
        WorldTransform(mNewestPoint->rotation, mNewestPoint->position);
    }
    const float d = Length(mVisCentre - camera->GetWorldPosition());
    mCommitInterval = ParticleEmitterDesc::sNumScreens > 1 ? kSplitScreenCommitInterval
                                                           : std::clamp(0.0005f * d, 0.03f, 0.9f);
    // The particles are rebuilt for every draw from the path and their own table of numbers, and
    // nothing of them outlives the draw: without drawing, the path's head, the commit interval and
    // the frame stamp above are all the game keeps of this walk. The sizes, detail and alpha below
    // are read by the drawing of particles alone, and the alpha is back at 1 after every walk.
    if (KedoVideo::Drawing()) Draw(camera, d);
}

void ParticleEmitterObject::Draw(KedoCamera* camera, float d) const {
    gMinParticleSize = std::max(0.0075f * d, 0.0001f);
    gMinParticleFadeSizeAspect = 1.0f / (3.0f * gMinParticleSize);

    const float cull = mDesc->mCullDistance;
    const float lodDistance = d + ParticleEmitterDesc::sLOD_DistAdder - 2.0f * mPathRadius;
    if (lodDistance >= cull) {
        gMaxLod = 0;
        return;
    }
    float alpha = 1.0f;
    if (lodDistance > cull - kFadeBand) alpha = 0.005f * (cull - lodDistance);
    const float detail = lodDistance - kDetailStart;
    gLodSizeMultiplier = std::clamp(0.0025f * detail, 1.0f, 3.0f);
    int maxLod = 4;
    float lodFade = 1.0f;
    if (detail >= kDetailStep) {
        const float v = detail / kDetailStep;
        const int k = int(v);
        if (k > 3) {
            maxLod = 0;
        } else {
            maxLod = 4 - k;
            lodFade = 1.0f - (v - float(k));
        }
    }
    gEmitterTime = mAge;
    gParticleRenderAlpha = mIntensity * alpha;
    if (gParticleRenderAlpha > 0.0f) {
        if (sDisplayBoundingBox) {
            KedoSphere box;
            box.position = KedoVector4(mVisCentre.x, mVisCentre.y, mVisCentre.z, 1.0f);
            box.size = mExtents;
            box.radius = Length(mExtents);
            box.DebugRender(camera, identityMatrix, KedoColor(100, 255, 100, 255));
        }
        for (auto* node = mEmitters.GetFirst(); node; node = node->GetNext()) {
            ParticleEmitter* e = node->GetValue();
            if (e->mDesc->mNoLod) {
                gMaxLod = 4;
                gLodFadeVal = 1.0f;
            } else {
                gMaxLod = maxLod;
                gLodFadeVal = lodFade;
            }
            e->UpdateAndRender(camera, mAge, mNewestPoint);
        }
    }
    gParticleRenderAlpha = 1.0f;
}
