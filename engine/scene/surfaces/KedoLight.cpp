// Portable lights.
#include "engine/scene/surfaces/KedoLight.h"

KedoLight::KedoLight(const KedoLightDescriptor& desc) : KedoObject("light"), mDesc(desc) {}

KedoUnknown* KedoLight::CreateClone(bool side) {
    // Copies only the portable part: a driver's light has no portable copy of its own.
    return new (side) KedoLight(*this);
}

void KedoLight::CloneFixUp(const KedoBaseNode& source) {
    KedoObject::CloneFixUp(source);
    SetProperties();
}
