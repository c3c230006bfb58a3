// Texture-light shapes.
#include "engine/render/KedoTxLightShape.h"

KedoTxLight* KedoTxLightShape::Build(int, KedoUnknown&) {
    return nullptr;
}
