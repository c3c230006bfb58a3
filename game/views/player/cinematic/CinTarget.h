// A cut-scene key that follows a game object found by the CRC of its name. An object that does not
// exist yet is looked for again on every later call, so a unit made after the shot was built is
// picked up when the scene reaches it. The node holds one reference on the object it found.
#pragma once

#include "game/views/player/cinematic/CinInfo.h"

class CinTarget : public CinInfo {
public:
    CinTarget(unsigned int targetCRC, const KedoVector3& offset, float travel, unsigned int id, float hold);
    ~CinTarget() override;

    int GetSplineType() const override { return 1; }
    KedoQuaternion GetRotation() const override { return KedoQuaternion(); }
    // The object's world position (the offset is not added); (0, 0, 0) without an object.
    KedoVector3 GetPosition() override;
    GameObject* GetTarget() override;
    unsigned int GetTargetCRC() const override { return targetCRC; }
    KedoVector3 GetOffset() const override { return offset; }
    bool Track() const override { return target != nullptr; }

private:
    void Resolve();

    unsigned int targetCRC;
    GameObject* target = nullptr;
};
