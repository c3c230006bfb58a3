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

KedoVideo::KedoVideo(void* handle) : mHandle(handle) {
    KedoCamera::SetVideo(this);
    KedoTxLight::InitTxLights(this);
}

KedoVideo::~KedoVideo() {
    if (KedoCamera::mVideo == this) KedoCamera::SetVideo(nullptr);
}

KedoTxLight* KedoVideo::CreateTxLight(int kind, KedoUnknown& owner) {
    return KedoTxLightShape::Build(kind, owner);
}
