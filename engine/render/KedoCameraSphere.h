// The visibility volume of anything culled against a camera: an oriented box with its bounding
// sphere, tested plane by plane in camera space, starting with the plane that rejected it last time
// (an object out of view this frame is most likely out for the same reason next frame).
//
// The plane tests are exact only for the camera's own planes: side planes through the eye (d = 0),
// near and far planes perpendicular to z; each test reads the two plane components that can be
// non-zero.
//
// The six tests have no side effects, so VisibilityTest evaluates all of them at once (four side
// planes in one SSE2 vector, near and far in another) and derives the answer and the remembered
// plane from their sign bits: the same answer as testing plane by plane and stopping at the first
// rejection, without the indirect calls and unpredictable branches. Every sum is formed in the
// same order as in the single-plane tests, so the results match bit for bit (a -0.0 stays -0.0).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/KedoPlane.h"
#include "engine/core/KedoSphere.h"
#include "engine/render/KedoCamera.h"

class KedoCameraSphere : public KedoSphere {
public:
    // -1 wholly outside the plane, 0 inside, 1 crossing.
    using PlaneTest = int (KedoCameraSphere::*)(const KedoMatrix&, const KedoPlane*) const;

    // The six tests' outcomes, bit i for PlaneTestArray[i]: set in `outside` when the test gives
    // -1, in `crossing` when it gives -1 or 1 (it is not wholly inside the plane).
    struct PlaneSigns {
        unsigned outside;
        unsigned crossing;
    };

    KedoCameraSphere() = default;
    KedoCameraSphere(const KedoSphere& sphere) : KedoSphere(sphere) {}
    KedoCameraSphere& operator=(const KedoSphere& sphere) {
        KedoSphere::operator=(sphere);
        mLastTest = kFront;
        return *this;
    }

    // -1 not visible, 0 inside every plane, 1 crossing at least one. The box is placed by the
    // object's local-to-world matrix.
    int VisibilityTest(const KedoCamera* camera, const KedoMatrix& object) const {
        return Decide(ClassifyOnCamera(&object, camera));
    }
    // The box already in world space.
    int VisibilityTest(const KedoCamera* camera) const { return Decide(ClassifyOnCamera(nullptr, camera)); }

    int FrontTest(const KedoMatrix& m, const KedoPlane* p) const {
        return DepthTest(m, p[KedoCamera::kNear]);
    }
    int RearTest(const KedoMatrix& m, const KedoPlane* p) const { return DepthTest(m, p[KedoCamera::kFar]); }
    int LeftTest(const KedoMatrix& m, const KedoPlane* p) const {
        const KedoPlane& q = p[KedoCamera::kLeft];
        return SideTestXZ(m, q);
    }
    int RightTest(const KedoMatrix& m, const KedoPlane* p) const {
        const KedoPlane& q = p[KedoCamera::kRight];
        return SideTestXZ(m, q);
    }
    int TopTest(const KedoMatrix& m, const KedoPlane* p) const {
        const KedoPlane& q = p[KedoCamera::kTop];
        return SideTestYZ(m, q);
    }
    int BottomTest(const KedoMatrix& m, const KedoPlane* p) const {
        const KedoPlane& q = p[KedoCamera::kBottom];
        return SideTestYZ(m, q);
    }

    static constexpr PlaneTest PlaneTestArray[6] = {
        &KedoCameraSphere::FrontTest, &KedoCameraSphere::RearTest, &KedoCameraSphere::LeftTest,
        &KedoCameraSphere::RightTest, &KedoCameraSphere::TopTest,  &KedoCameraSphere::BottomTest};

    PlaneTest GetLastTest() const { return PlaneTestArray[mLastTest]; }

    // The six tests one by one on the box already in camera space (m).
    PlaneSigns ClassifyPlanes(const KedoMatrix& m, const KedoPlane* planes) const {
        const int results[6] = {FrontTest(m, planes), RearTest(m, planes), LeftTest(m, planes),
                                RightTest(m, planes), TopTest(m, planes),  BottomTest(m, planes)};
        PlaneSigns signs{0u, 0u};
        for (unsigned i = 0; i < 6; ++i) {
            signs.outside |= unsigned(results[i] == -1) << i;
            signs.crossing |= unsigned(results[i] != 0) << i;
        }
        return signs;
    }

    // The six tests on the box placed by object (null: already in world space) and then by the
    // camera's view matrix: the same bits as ClassifyPlanes(*this * object * view, planes).
    PlaneSigns ClassifyPlacedBox(const KedoMatrix* object, const KedoMatrix& view,
                                 const KedoPlane* planes) const {
#if defined(__SSE2__)
        return ClassifyPlacedBox(object, view, KedoCamera::MakePlaneColumns(planes));
#else
        return ClassifyPlanes(object ? *this * *object * view : *this * view, planes);
#endif
    }

private:
    // The box on the camera, with the planes as the camera keeps them laid out.
    PlaneSigns ClassifyOnCamera(const KedoMatrix* object, const KedoCamera* camera) const {
#if defined(__SSE2__)
        return ClassifyPlacedBox(object, camera->GetViewMatrix(), camera->GetPlaneColumns());
#else
        return ClassifyPlacedBox(object, camera->GetViewMatrix(), camera->GetPlanes());
#endif
    }

    enum TestIndex : uint8_t { kFront, kRear, kLeft, kRight, kTop, kBottom };

    // The plane-by-plane rule: the remembered test first, then all six in order, stopping at the
    // first -1 and remembering it. As the tests are pure, that is -1 exactly when some test gives
    // -1, remembering the first such test unless the remembered one is among them.
    // Written without branches: whether a box is in view is as good as random to the branch
    // predictor. `crossing` holds the `outside` bits too, so 1 - 2 gives -1 for a box out of view.
    int Decide(const PlaneSigns& signs) const {
        const unsigned outside = signs.outside;
        const unsigned last = mLastTest;
        const unsigned keep = ((outside >> last) & 1u) | unsigned(outside == 0);
        const unsigned first = unsigned(std::countr_zero(outside | 0x40u));
        mLastTest = uint8_t(keep ? last : first);
        return int(signs.crossing != 0) - 2 * int(outside != 0);
    }

    // Negative means the sign bit is set, so -0.0 counts as negative.
    static int Classify(float s, float r) {
        if (std::signbit(s + r)) return -1;
        if (std::signbit(s - r)) return 1;
        return 0;
    }

    // Near and far planes are along z: the plane's z component counts as +-1 in the reach.
    int DepthTest(const KedoMatrix& m, const KedoPlane& q) const {
        const float r =
            size.x * std::fabs(m.right.z) + size.y * std::fabs(m.up.z) + size.z * std::fabs(m.front.z);
        const float s = q.z * m.position.z + q.d;
        return Classify(s, r);
    }

    // Left and right planes: normal in x and z.
    int SideTestXZ(const KedoMatrix& m, const KedoPlane& q) const {
        const float r = size.x * std::fabs(m.right.x * q.x + m.right.z * q.z) +
                        size.y * std::fabs(m.up.x * q.x + m.up.z * q.z) +
                        size.z * std::fabs(m.front.x * q.x + m.front.z * q.z);
        const float s = q.x * m.position.x + q.z * m.position.z + q.d;
        return Classify(s, r);
    }
    // Top and bottom planes: normal in y and z.
    int SideTestYZ(const KedoMatrix& m, const KedoPlane& q) const {
        const float r = size.x * std::fabs(m.right.y * q.y + m.right.z * q.z) +
                        size.y * std::fabs(m.up.y * q.y + m.up.z * q.z) +
                        size.z * std::fabs(m.front.y * q.y + m.front.z * q.z);
        const float s = q.y * m.position.y + q.z * m.position.z + q.d;
        return Classify(s, r);
    }

#if defined(__SSE2__)
    static __m128 Load(const KedoVector4& v) {
        return _mm_loadu_ps(&v.x);
    }
    template <int lane>
    static __m128 Splat(__m128 v) {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
    }

    // rows = rows * b, each element summed over k = 0..3 in order, as the scalar product does.
    static void Multiply(__m128 rows[4], const __m128 b[4]) {
        for (int i = 0; i < 4; ++i) {
            const __m128 a = rows[i];
            __m128 t = _mm_add_ps(_mm_mul_ps(Splat<0>(a), b[0]), _mm_mul_ps(Splat<1>(a), b[1]));
            t = _mm_add_ps(t, _mm_mul_ps(Splat<2>(a), b[2]));
            rows[i] = _mm_add_ps(t, _mm_mul_ps(Splat<3>(a), b[3]));
        }
    }

    PlaneSigns ClassifyPlacedBox(const KedoMatrix* object, const KedoMatrix& view,
                                 const KedoCamera::PlaneColumns& planes) const {
        __m128 box[4] = {Load(right), Load(up), Load(front), Load(position)};
        if (object) {
            const __m128 o[4] = {Load(object->right), Load(object->up), Load(object->front),
                                 Load(object->position)};
            Multiply(box, o);
        }
        const __m128 v[4] = {Load(view.right), Load(view.up), Load(view.front), Load(view.position)};
        Multiply(box, v);
        return ClassifyRows(box, planes);
    }

    // All six tests on the camera-space rows m. Side lanes run left, right, top, bottom (array
    // indices 2 to 5), depth lanes near, far (0 and 1).
    PlaneSigns ClassifyRows(const __m128 m[4], const KedoCamera::PlaneColumns& planes) const {
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 e0 = _mm_set1_ps(size.x), e1 = _mm_set1_ps(size.y), e2 = _mm_set1_ps(size.z);

        // The side planes as columns: x (or y for top and bottom), z and d per lane.
        const __m128 a = _mm_load_ps(planes.a), c = _mm_load_ps(planes.c), d = _mm_load_ps(planes.d);

        // Row i's two used components per lane: (m_i0, m_i0, m_i1, m_i1) and m_i2.
        __m128 terms[3];
        for (int i = 0; i < 3; ++i) {
            const __m128 u = _mm_unpacklo_ps(m[i], m[i]);
            terms[i] = _mm_and_ps(_mm_add_ps(_mm_mul_ps(u, a), _mm_mul_ps(Splat<2>(m[i]), c)), absMask);
        }
        const __m128 sideR = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, terms[0]), _mm_mul_ps(e1, terms[1])),
                                        _mm_mul_ps(e2, terms[2]));
        const __m128 pos = _mm_unpacklo_ps(m[3], m[3]);
        const __m128 sideS = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, pos), _mm_mul_ps(c, Splat<2>(m[3]))), d);

        // Near and far: lanes 0 and 1 of (near.z, far.z, near.d, far.d).
        const __m128 zd = _mm_load_ps(planes.zd);
        const __m128 depthR = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, _mm_and_ps(Splat<2>(m[0]), absMask)),
                                                    _mm_mul_ps(e1, _mm_and_ps(Splat<2>(m[1]), absMask))),
                                         _mm_mul_ps(e2, _mm_and_ps(Splat<2>(m[2]), absMask)));
        const __m128 depthS = _mm_add_ps(_mm_mul_ps(zd, Splat<2>(m[3])), _mm_movehl_ps(zd, zd));

        PlaneSigns signs;
        signs.outside = unsigned(_mm_movemask_ps(_mm_add_ps(depthS, depthR)) & 3) |
                        unsigned(_mm_movemask_ps(_mm_add_ps(sideS, sideR)) << 2);
        signs.crossing = unsigned(_mm_movemask_ps(_mm_sub_ps(depthS, depthR)) & 3) |
                         unsigned(_mm_movemask_ps(_mm_sub_ps(sideS, sideR)) << 2);
        signs.crossing |= signs.outside;
        return signs;
    }
#endif

    mutable uint8_t mLastTest = kFront; // index into PlaneTestArray
};
