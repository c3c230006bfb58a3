// Particles joined into one textured ribbon per emitter and view: each particle adds a point, the
// ribbon is drawn at End from the oldest point to the newest, as wide as each particle is large
// and turned by the emitter's Z axis at the particle's birth.
//
// Every streak geometry shares one ribbon material; the first made builds it and the last released
// frees it.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoVector.h"
#include "game/environment/particles/ParticleGeometryDesc.h"

class KedoMaterial;
class KedoSurface;

class ParticleGeometryStreakDesc : public ParticleGeometryDesc {
public:
    KEDO_TYPE(ParticleGeometryStreakDesc, ParticleGeometryDesc)

    struct StreakInfo {
        KedoVector3 position;
        KedoVector3 direction;
        float color[4]; // 0..255
        float width;
    };

    // The ribbon texture comes from the current video device.
    explicit ParticleGeometryStreakDesc(const char* texture);
    ~ParticleGeometryStreakDesc() override;
    ParticleGeometryStreakDesc(const ParticleGeometryStreakDesc&) = delete;
    ParticleGeometryStreakDesc& operator=(const ParticleGeometryStreakDesc&) = delete;

    // Appends the particle's point and smooths the point before it.
    void CreateParticle(KedoCamera* camera, const KedoQuaternion& q, const KedoVector3& pos, float age,
                        ParticleEmitterDesc* desc, std::uint8_t index) override;
    // Draws the ribbon (two points at least) and empties the point list.
    void End(KedoCamera* camera) override;

    const char* GetTexture() const { return mTextureName; }
    const KedoList<StreakInfo>& GetPoints() const { return mPoints; }

    static KedoMaterial* sPGS_Material;

private:
    KedoSurface* mTexture = nullptr;
    KedoVisList<StreakInfo> mPoints;
    ParticleEmitterDesc* mLastDesc = nullptr;
    bool mHoldsMaterial = false; // one reference on sPGS_Material
    char mTextureName[64] = {};

    const char* GetTypeName() const override { return "ParticleGeometryStreakDesc"; }
};
