// The rigid body: mass and inertia from the owner's box, the two half steps of each fixed step, and
// the collision matrix of a contact.
#include "engine/scene/collision/KedoRigidBody.h"

#include <cmath>

#include "engine/core/KedoSphere.h"
#include "engine/core/KedoTrig.h"
#include "engine/scene/objects/KedoObject.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoRigidBody);

namespace {

constexpr float kImmovable = 1.1e10f;

// The 3x3 product a*b; the rest of the result is left as it is.
void Multiply3(KedoMatrix& out, const KedoMatrix& a, const KedoMatrix& b) {
    KedoMatrix product = out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) product(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    out = product;
}

} // namespace

KedoRigidBody::KedoRigidBody(KedoObject* owner, const KedoRigidBodyDesc& desc) : KedoTransform(owner) {
    mFlags |= kActive | kDynamic | kCollidable | kPushable;
    const KedoVector4 none(0.0f, 0.0f, 0.0f, 0.0f);
    const KedoVector4& d = owner ? owner->GetDimensions() : none;
    const float x = max(2.0f * d.x, 0.0001f);
    const float y = max(2.0f * d.y, 0.0001f);
    const float z = max(2.0f * d.z, 0.0001f);
    mMass = desc.density * x * y * z;
    if (!(mMass > 0.0f)) {
        // Descriptors should carry a positive density; without one the inverses below would divide
        // by zero (or make a body that accelerates against its force).
        host::os::Report("KedoRigidBody: density %g gives no mass; the body is made immovable\n",
                         double(desc.density));
        MakeImmovable();
        return;
    }
    if (!(mMass < 1e10f)) {
        MakeImmovable();
        return;
    }
    // mass/24, half of the solid box's mass/12.
    mIxx = mMass / 24.0f * (y * y + z * z);
    mIyy = mMass / 24.0f * (x * x + z * z);
    mIzz = mMass / 24.0f * (x * x + y * y);
    mIMin = min(min(mIxx, mIyy), mIzz);
    mMassInv = 1.0f / mMass;
    mIxxInv = 1.0f / mIxx;
    mIyyInv = 1.0f / mIyy;
    mIzzInv = 1.0f / mIzz;
    mIMinInv = 1.0f / mIMin;
    mK1 = (mIyy - mIzz) / mIxx;
    mK2 = (mIzz - mIxx) / mIyy;
    mK3 = (mIxx - mIyy) / mIzz;
}

KedoRigidBody::KedoRigidBody(const KedoRigidBody& source, KedoObject* owner) : KedoRigidBody(source) {
    mOwner = owner;
}

void KedoRigidBody::MakeImmovable() {
    mMass = kImmovable;
    mIxx = mIyy = mIzz = mIMin = kImmovable;
    mMassInv = 0.0f;
    mIxxInv = mIyyInv = mIzzInv = mIMinInv = 0.0f;
    mK1 = mK2 = mK3 = 0.0f;
}

KedoUnknown* KedoRigidBody::CreateClone(bool side) {
    return new (side) KedoRigidBody(*this);
}

KedoTransform* KedoRigidBody::CreateClone(KedoObject* owner, bool side) {
    return new (side) KedoRigidBody(*this, owner);
}

void KedoRigidBody::SweptVolume(float dt, KedoVector3& min, KedoVector3& max) const {
    KedoVector3 from, extent;
    if (!OwnerBox(from, extent)) return;
    const KedoVector3 to = from + mVelocity * dt;
    min = KedoVector3(::min(from.x, to.x), ::min(from.y, to.y), ::min(from.z, to.z)) - extent;
    max = KedoVector3(::max(from.x, to.x), ::max(from.y, to.y), ::max(from.z, to.z)) + extent;
}

void KedoRigidBody::ApplyDynamics(float dt) {
    mAlpha = KedoVector3(mTorque.x / mIxx, mTorque.y / mIyy, mTorque.z / mIzz);
    mAcceleration = mForce * mMassInv;
    mVelocity = mVelocity + mVelocityHalf;
    mOmega = mOmega + mOmegaHalf;
    mVelocityHalf = mAcceleration * dt * 0.5f;
    mVelocity = mVelocity + mVelocityHalf;
    mOmegaHalf = mAlpha * dt * 0.5f;
    mOmega = mOmega + mOmegaHalf;

    // Gyroscopic step: Euler's equations move omega, then it is scaled back so that the angular
    // momentum keeps its magnitude.
    const float wx = mOmega.x, wy = mOmega.y, wz = mOmega.z;
    const float lx = mIxx * wx, ly = mIyy * wy, lz = mIzz * wz;
    const float l2 = lx * lx + ly * ly + lz * lz;
    if (!(l2 > 0.0001f)) return;
    const KedoVector3 turned(wx + dt * mK1 * wy * wz, wy + dt * mK2 * wz * wx, wz + dt * mK3 * wx * wy);
    const float mx = mIxx * turned.x, my = mIyy * turned.y, mz = mIzz * turned.z;
    const float ratio = l2 / (mx * mx + my * my + mz * mz);
    // A step that stops the body dead leaves nothing to scale (the ratio is infinite then).
    const float s = ratio > 0.0f && std::isfinite(ratio) ? std::sqrt(ratio) : 1.0f;
    mOmega = turned * s;
}

void KedoRigidBody::ApplyKinematics(float dt) {
    if (!mOwner) return;
    // A body that does not spin (every shot) only moves.
    const bool spins = mOmega.x != 0.0f || mOmega.y != 0.0f || mOmega.z != 0.0f;
    const float length =
        spins ? std::sqrt(mOmega.x * mOmega.x + mOmega.y * mOmega.y + mOmega.z * mOmega.z) : 0.0f;
    if (length > 0.0001f) {
        const float h = 0.5f * length * dt;
        const float s = Kedo_sin(h), c = Kedo_cos(h);
        const float dx = mOmega.x / length * s, dy = mOmega.y / length * s, dz = mOmega.z / length * s,
                    dw = c;
        const KedoQuaternion& q = mOwner->GetRotation();
        const float x = q.w * dx + q.x * dw + q.y * dz - q.z * dy;
        const float y = q.w * dy + q.y * dw + q.z * dx - q.x * dz;
        const float z = q.w * dz + q.z * dw + q.x * dy - q.y * dx;
        const float w = q.w * dw - q.x * dx - q.y * dy - q.z * dz;
        const float n = std::sqrt(x * x + y * y + z * z + w * w);
        mOwner->SetRotation(KedoQuaternion(x / n, y / n, z / n, w / n));
    }
    mOwner->SetPosition(mOwner->GetPosition() + mVelocity * dt);
}

void KedoRigidBody::UpdateInertiaMatrix() {
    if (!mOwner) return;
    const KedoMatrix r(mOwner->GetRotation(), KedoVector3(0.0f, 0.0f, 0.0f));
    // R^T diag(1/I) R in the row-vector convention.
    KedoMatrix scaled;
    const float inverse[3] = {mIxxInv, mIyyInv, mIzzInv};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) scaled(i, k) = r(k, i) * inverse[k];
    Multiply3(mInertiaInvWorld, scaled, r);
}

void KedoRigidBody::SetCollisionMatrix(KedoMatrix& k, const KedoVector3& r) {
    UpdateInertiaMatrix();
    // v*S = r x v.
    const KedoMatrix s(KedoVector4(0.0f, r.z, -r.y, 0.0f), KedoVector4(-r.z, 0.0f, r.x, 0.0f),
                       KedoVector4(r.y, -r.x, 0.0f, 0.0f), KedoVector4(0.0f, 0.0f, 0.0f, 1.0f));
    KedoMatrix si, sis;
    Multiply3(si, s, mInertiaInvWorld);
    Multiply3(sis, si, s);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) k(i, j) = -sis(i, j);
        k(i, 3) = 1.0f;
        // The inverse mass as held: an immovable body then adds nothing, as a bare transform does.
        k(i, i) = k(i, i) + mMassInv;
    }
    k.position = KedoVector4(0.0f, 0.0f, 0.0f, 1.0f);
}

void KedoRigidBody::DebugRender(const KedoCamera* camera, const KedoMatrix&, KedoColor colour) const {
    if (!mOwner) return;
    KedoSphere box;
    box = mOwner->GetObjectMatrix();
    const KedoVector4& d = mOwner->GetDimensions();
    box.size = KedoVector3(d.x, d.y, d.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    box.radius = length > 0.0f ? length : 0.0f;
    box.DebugRender(camera, identityMatrix, colour);
}
