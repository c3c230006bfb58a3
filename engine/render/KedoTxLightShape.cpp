// Texture-light shapes.
#include "engine/render/KedoTxLightShape.h"

#include "engine/render/KedoTxLight.h"

KedoTxLightShape::KedoTxLightShape(int kind) : mKind(kind) {
    // The list is made on first use, so a shape built during static initialisation can register
    // whatever the order in which files initialise.
    KedoTxLightShapeList().Append(this);
}

KedoTxLight* KedoTxLightShape::Build(int kind, KedoUnknown& owner) {
    for (auto* node = KedoTxLightShapeList().GetFirst(); node; node = node->GetNext())
        if (node->GetValue()->GetKind() == kind) return node->GetValue()->Build(owner);
    return nullptr;
}
