// The mesh file reader's lights.
//
//   "LGTP" / "LGTS" / "LGTI" containers: "NAME" (not used), "DATA":
//          point 36 bytes: colour (4 floats) at 0x0, position at 0x10, a float not used at 0x1C,
//          range at 0x20; spot 56 bytes: colour at 0x0, position at 0x10, target at 0x1C, a float
//          not used at 0x28, range at 0x2C, two cone angles at 0x30; directional 28 bytes: colour
//          at 0x0, direction at 0x10.
// A "DATA" of another size is skipped, and a light without one is not made.
#include <cstring>

#include "engine/core/KedoQuaternion.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MSH.h"
#include "engine/scene/surfaces/KedoLight.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

KedoLightDescriptor MakeDescriptor(uint32_t type, const float* colour, float range, float a, float b,
                                   float quadratic) {
    KedoLightDescriptor d{};
    d.type = type;
    d.range = range;
    d.firstAngle = a;
    d.secondAngle = b;
    std::memcpy(d.color, colour, sizeof d.color);
    std::memcpy(d.secondColor, colour, sizeof d.secondColor);
    d.constantAttenuation = 1.0f;
    d.linearAttenuation = 0.0f;
    d.quadraticAttenuation = quadratic;
    return d;
}

// Looking along dir with +y as up. A light looking straight up or down takes +z as up instead, and one
// without a direction keeps the identity: the plain rule would give them NaN rotations.
KedoMatrix Facing(const KedoVector3& dir, const KedoVector3& position) {
    const float length2 = DotProduct(dir, dir);
    if (!(length2 > 0.0f)) return KedoMatrix(KedoQuaternion(), position);
    KedoVector3 up(0.0f, 1.0f, 0.0f);
    const KedoVector3 side = CrossProduct(up, dir);
    if (DotProduct(side, side) <= 1e-10f * length2) up = KedoVector3(0.0f, 0.0f, 1.0f);
    return DirectionMatrix(dir, up, position);
}

// Lights hang under the root and keep the name "light"; the file's light names are not used.
bool AttachLight(const KedoMeshContext& context, KedoEntity& root, const KedoLightDescriptor& desc,
                 const KedoMatrix& placement) {
    KedoLight* light = context.GetLight(desc);
    if (!light) return true;
    light->SetRotation(KedoQuaternion(placement));
    light->SetPosition(placement.position);
    light->Attach(&root);
    light->SetProperties();
    light->Release();
    return true;
}

} // namespace

bool MSH::ReadLightData(const Chunk& chunk, float* data, int words, bool& read) {
    read = false;
    return ForChildren(chunk, [&](const Chunk& c) {
        if (c.tag == MSHTag("NAME")) {
            char name[kMaxName];
            unsigned int id = 0;
            return ReadName(c, name, id);
        }
        if (c.tag != MSHTag("DATA") || c.size != 4 * words) return true;
        read = true;
        return ReadWords(c, data, words);
    });
}

bool MSH::ParseLGTP(const Chunk& chunk) {
    float v[9];
    bool read = false;
    if (!ReadLightData(chunk, v, 9, read)) return false;
    if (!read) return true;
    const float range = v[8];
    const KedoLightDescriptor desc =
        MakeDescriptor(KEDO_LIGHT_POINT, v, range, kPi / 2, kPi / 2, 9.0f / (range * range));
    return AttachLight(*mContext, *mRoot, desc, KedoMatrix(KedoQuaternion(), KedoVector3(v[4], v[5], v[6])));
}

bool MSH::ParseLGTS(const Chunk& chunk) {
    float v[14];
    bool read = false;
    if (!ReadLightData(chunk, v, 14, read)) return false;
    if (!read) return true;
    const float range = v[11];
    const KedoLightDescriptor desc =
        MakeDescriptor(KEDO_LIGHT_SPOT, v, range, v[12], v[13], 9.0f / (range * range));
    const KedoVector3 position(v[4], v[5], v[6]), target(v[7], v[8], v[9]);
    return AttachLight(*mContext, *mRoot, desc, Facing(target - position, position));
}

bool MSH::ParseLGTI(const Chunk& chunk) {
    float v[7];
    bool read = false;
    if (!ReadLightData(chunk, v, 7, read)) return false;
    if (!read) return true;
    const KedoLightDescriptor desc = MakeDescriptor(KEDO_LIGHT_DIRECTIONAL, v, 1e10f, kPi / 2, kPi / 2, 0.0f);
    return AttachLight(*mContext, *mRoot, desc,
                       Facing(KedoVector3(v[4], v[5], v[6]), KedoVector3(0.0f, 0.0f, 0.0f)));
}
