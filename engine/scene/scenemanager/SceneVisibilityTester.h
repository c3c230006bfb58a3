// The render walk's visibility test, with the camera's share worked out once per walk.
#pragma once

#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/KedoSphere.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"

// The scene walk's visibility test of a box against one camera, as KedoCameraSphere's answers it.
//
// A box whose axes are the world's (such as a particle path's) has, placed by the view matrix,
// the view matrix's rows as its axes: what the plane tests take from those is worked out once per camera,
// and only the centre is placed per box. Every sum is formed in KedoCameraSphere's order, and the
// axes enter the sums only through absolute values, where a signed zero that multiplying by the
// identity may leave makes no difference: the answer is VisibilityTest's bit for bit. Other boxes,
// and a camera whose view is not finite (where 0 times a row would not be 0), take VisibilityTest.
class SceneVisibilityTester {
public:
    explicit SceneVisibilityTester(const KedoCamera* camera) : mCamera(camera) {
#if defined(__SSE2__)
        const KedoMatrix& view = camera->GetViewMatrix();
        const KedoCamera::PlaneColumns& planes = camera->GetPlaneColumns();
        const KedoVector4* rows[4] = {&view.right, &view.up, &view.front, &view.position};
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
        mA = _mm_load_ps(planes.a);
        mC = _mm_load_ps(planes.c);
        mD = _mm_load_ps(planes.d);
        mZD = _mm_load_ps(planes.zd);
        int finite = 0xF;
        for (int i = 0; i < 4; ++i) {
            const __m128 m = _mm_loadu_ps(&rows[i]->x);
            mView[i] = m;
            finite &= _mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(m, absMask), infinity));
            if (i == 3) break;
            const __m128 u = _mm_unpacklo_ps(m, m);
            mSideTerms[i] = _mm_and_ps(_mm_add_ps(_mm_mul_ps(u, mA), _mm_mul_ps(Splat<2>(m), mC)), absMask);
            mDepthTerms[i] = _mm_and_ps(Splat<2>(m), absMask);
        }
        mFast = finite == 0xF;
#endif
    }

    // -1 out of view, 0 inside every plane, 1 crossing one.
    int Test(const KedoSphere& box) const {
#if defined(__SSE2__)
        if (mFast && Upright(box)) return TestUpright(box);
#endif
        return KedoCameraSphere(box).VisibilityTest(mCamera);
    }

private:
    const KedoCamera* mCamera;
#if defined(__SSE2__)
    template <int lane>
    static __m128 Splat(__m128 v) {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
    }
    static bool Upright(const KedoSphere& box) {
        const int right = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&box.right.x), _mm_setr_ps(1, 0, 0, 0)));
        const int up = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&box.up.x), _mm_setr_ps(0, 1, 0, 0)));
        const int front = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&box.front.x), _mm_setr_ps(0, 0, 1, 0)));
        return (right & up & front) == 0xF;
    }
    int TestUpright(const KedoSphere& box) const {
        // The centre placed by the view, summed over the rows in order as a matrix product is.
        const __m128 p = _mm_loadu_ps(&box.position.x);
        __m128 pos = _mm_add_ps(_mm_mul_ps(Splat<0>(p), mView[0]), _mm_mul_ps(Splat<1>(p), mView[1]));
        pos = _mm_add_ps(pos, _mm_mul_ps(Splat<2>(p), mView[2]));
        pos = _mm_add_ps(pos, _mm_mul_ps(Splat<3>(p), mView[3]));

        const __m128 e0 = _mm_set1_ps(box.size.x), e1 = _mm_set1_ps(box.size.y), e2 = _mm_set1_ps(box.size.z);
        const __m128 sideR =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, mSideTerms[0]), _mm_mul_ps(e1, mSideTerms[1])),
                       _mm_mul_ps(e2, mSideTerms[2]));
        const __m128 sideS = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(mA, _mm_unpacklo_ps(pos, pos)), _mm_mul_ps(mC, Splat<2>(pos))), mD);
        const __m128 depthR =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, mDepthTerms[0]), _mm_mul_ps(e1, mDepthTerms[1])),
                       _mm_mul_ps(e2, mDepthTerms[2]));
        const __m128 depthS = _mm_add_ps(_mm_mul_ps(mZD, Splat<2>(pos)), _mm_movehl_ps(mZD, mZD));

        const unsigned outside = unsigned(_mm_movemask_ps(_mm_add_ps(depthS, depthR)) & 3) |
                                 unsigned(_mm_movemask_ps(_mm_add_ps(sideS, sideR)) << 2);
        const unsigned crossing = unsigned(_mm_movemask_ps(_mm_sub_ps(depthS, depthR)) & 3) |
                                  unsigned(_mm_movemask_ps(_mm_sub_ps(sideS, sideR)) << 2) | outside;
        return int(crossing != 0) - 2 * int(outside != 0);
    }

    bool mFast = false;
    __m128 mA, mC, mD, mZD;
    __m128 mView[4];
    __m128 mSideTerms[3];
    __m128 mDepthTerms[3];
#endif
};
