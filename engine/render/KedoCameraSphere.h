// The visibility volume of anything culled against a camera: an oriented box with its bounding
// sphere, tested plane by plane in camera space, starting with the plane that rejected it last time
// (an object out of view this frame is most likely out for the same reason next frame).
//
// The plane tests are exact only for the camera's own planes: side planes through the eye (d = 0),
// near and far planes perpendicular to z; each test reads the two plane components that can be
// non-zero.
#pragma once

#include <cmath>

#include "engine/core/KedoPlane.h"
#include "engine/core/KedoSphere.h"
#include "engine/render/KedoCamera.h"

class KedoCameraSphere : public KedoSphere {
public:
    // -1 wholly outside the plane, 0 inside, 1 crossing.
    using PlaneTest = int (KedoCameraSphere::*)(const KedoMatrix&, const KedoPlane*) const;

    KedoCameraSphere() = default;
    KedoCameraSphere(const KedoSphere& sphere) : KedoSphere(sphere) {}
    KedoCameraSphere& operator=(const KedoSphere& sphere) {
        KedoSphere::operator=(sphere);
        mLastTest = &KedoCameraSphere::FrontTest;
        return *this;
    }

    // -1 not visible, 0 inside every plane, 1 crossing at least one. The box is placed by the
    // object's local-to-world matrix.
    int VisibilityTest(const KedoCamera* camera, const KedoMatrix& object) const {
        return Test(*this * object * camera->GetViewMatrix(), camera->GetPlanes());
    }
    // The box already in world space.
    int VisibilityTest(const KedoCamera* camera) const {
        return Test(*this * camera->GetViewMatrix(), camera->GetPlanes());
    }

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

    PlaneTest GetLastTest() const { return mLastTest; }

private:
    int Test(const KedoMatrix& m, const KedoPlane* planes) const {
        int r = (this->*mLastTest)(m, planes);
        if (r == -1) return -1;
        for (PlaneTest test : PlaneTestArray) {
            r |= (this->*test)(m, planes);
            if (r == -1) {
                mLastTest = test;
                return -1;
            }
        }
        return r;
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

    mutable PlaneTest mLastTest = &KedoCameraSphere::FrontTest;
};
