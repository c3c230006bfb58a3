/*
 * Turns the scopes of a camera file into camera areas and answers, for a point the camera aims at,
 * which view an area wants and how strongly. FromScope settles the kind first, because the kind
 * decides which keys are accepted, and fills the fields that GetData later reads for that kind.
 * Weight needs only the centre and radius, so it works the same way for the three kinds. Computed
 * angles are in radians, while a fixed pitch is passed on just as it was read.
 */
#include "game/views/GameCameraArea.h"

#include <cmath>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

namespace {

constexpr unsigned int kPosition = CalcLowerCRC("position", 0);
constexpr unsigned int kRadius = CalcLowerCRC("radius", 0);
constexpr unsigned int kDistance = CalcLowerCRC("distance", 0);
constexpr unsigned int kYaw = CalcLowerCRC("yaw", 0);
constexpr unsigned int kCameraPosition = CalcLowerCRC("cameraposition", 0);
constexpr unsigned int kTargetPosition = CalcLowerCRC("targetposition", 0);
constexpr unsigned int kHeight = CalcLowerCRC("height", 0);

KedoVector3 ReadPoint(FScope* key) {
    const float x = key->NextArgFloat();
    const float y = key->NextArgFloat();
    const float z = key->NextArgFloat();
    return {x, y, z};
}

// The aim of a camera looking along d: yaw from the horizontal direction, pitch downward positive.
void AimAlong(const KedoVector3& d, float& pitch, float& yaw) {
    // For d = (1, -1, 0) the yaw is atan2(1, 0), a quarter turn, and the pitch is -atan2(-1, 1),
    // an eighth of a turn downward. atan2 accepts two zeros, so a vertical direction needs no
    // special case.
    yaw = std::atan2(d.x, d.z);
    pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

} // namespace

void GameCameraArea::GetData(const KedoVector3& point, float& pitchOut, float& yawOut,
                             float& rangeOut) const {
    switch (kind) {
    case kFixedPitch:
        pitchOut = pitch;
        rangeOut = distance;
        break;
    case kCameraPoint: {
        // The direction runs from the fixed camera to the point, and its length becomes the range:
        // d = (3, -4, 0) gives 5.
        const KedoVector3 d = point - cameraPosition;
        AimAlong(d, pitchOut, yawOut);
        rangeOut = std::sqrt(DotProduct(d, d));
        break;
    }
    case kLookAt:
        AimAlong(targetPosition - point, pitchOut, yawOut);
        rangeOut = distance;
        break;
    default:
        break;
    }
}

float GameCameraArea::Weight(const KedoVector3& point) const {
    const float dx = point.x - position.x;
    const float dz = point.z - position.z;
    const float d2 = dx * dx + dz * dz;
    // An area without extent covers nothing (its weight would divide by 0).
    if (!(radius > 0.0f) || d2 > radius * radius) return 0.0f;
    // With radius 10, a distance of 9 gives (1 - 0.9) * 5 = 0.5, squared 0.25; from 8 inward the
    // square reaches 1 and is capped.
    const float w = (1.0f - std::sqrt(d2) / radius) * 5.0f;
    return std::min(w * w, 1.0f);
}

bool GameCameraArea::FromScope(FScope* scope, GameCameraArea& out) {
    // Resetting first keeps values of an earlier area out of a reused object; on a false return it
    // holds these defaults.
    out = GameCameraArea{};
    const unsigned int name = scope->GetNameCRC();
    if (name == kFixedPitchScope)
        out.kind = kFixedPitch;
    else if (name == kCameraPointScope)
        out.kind = kCameraPoint;
    else if (name == kLookAtScope)
        out.kind = kLookAt;
    else {
        host::os::Report("Camera areas: unknown area kind 0x%08X skipped\n", name);
        return false;
    }
    // A key given twice keeps its last value, and a key that belongs to another kind ends in the
    // same report as an unknown one.
    while (FScope* key = scope->NextFunction()) {
        const unsigned int crc = key->GetNameCRC();
        if (crc == kPosition) {
            out.position = ReadPoint(key);
        } else if (crc == kRadius) {
            out.radius = key->NextArgFloat();
        } else if (crc == kDistance && out.kind != kCameraPoint) {
            out.distance = key->NextArgFloat();
        } else if (crc == kYaw && out.kind == kFixedPitch) {
            // The key is called "yaw" in the files but has always set the pitch of the area.
            out.pitch = key->NextArgFloat();
        } else if (crc == kCameraPosition && out.kind == kCameraPoint) {
            out.cameraPosition = ReadPoint(key);
        } else if (crc == kTargetPosition && out.kind == kLookAt) {
            out.targetPosition = ReadPoint(key);
        } else if (crc == kHeight && out.kind == kLookAt) {
            out.height = key->NextArgFloat();
        } else {
            host::os::Report("Camera areas: unknown key 0x%08X in an area of kind %d skipped\n", crc,
                             out.kind);
        }
    }
    return true;
}
