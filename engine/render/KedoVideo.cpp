// The video-device interface and its portable defaults.
#include "engine/render/KedoVideo.h"

#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoTxLightShape.h"

namespace {
// Every program that makes a video device links this file, so the engine's upper start-up steps
// are registered here, together and in their order, also when a static initialiser elsewhere
// brought the engine up first.
const bool sEngineStepsRegistered = (RegisterEngineSteps(), true);
} // namespace

// The texture-light shapes are prepared by each concrete device once it is whole: a shape makes its
// textures through the device's virtual operations, which cannot be called from here.
KedoVideo::KedoVideo(void* handle) : mHandle(handle) {
    KedoCamera::SetVideo(this);
}

KedoVideo::~KedoVideo() {
    if (KedoCamera::mVideo == this) KedoCamera::SetVideo(nullptr);
}

KedoTxLight* KedoVideo::CreateTxLight(int kind, KedoUnknown& owner) {
    return KedoTxLightShape::Build(kind, owner);
}
