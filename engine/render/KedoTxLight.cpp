// Texture lights and their program-wide lists.
#include "engine/render/KedoTxLight.h"

#include <cmath>

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoTxLightShape.h"

KEDO_TYPE_DEFINE(KedoTxLight);

namespace {

// The lists live until program exit; each is made on first use.
template <class T>
KedoVisList<T>& MakeList(KedoVisList<T>*& list) {
    if (!list) list = new KedoVisList<T>(32);
    return *list;
}

struct Lists {
    KedoVisList<KedoTxLightShape*>* shapes = nullptr;
    KedoTxLight::LightList* enabled = nullptr;
    KedoTxLight::LightList* visible = nullptr;
    KedoTxLight::LightList* active = nullptr;
    ~Lists() {
        delete shapes;
        delete enabled;
        delete visible;
        delete active;
    }
};

Lists& L() {
    static Lists lists;
    return lists;
}

void Leave(KedoTxLight::LightList& list, KedoTxLight* light) {
    for (auto* node = list.GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue() == light) {
            list.Remove(node);
            return;
        }
    }
}

} // namespace

KedoVisList<KedoTxLightShape*>& KedoTxLightShapeList() {
    return MakeList(L().shapes);
}

KedoTxLight::LightList& KedoTxLight::GetEnabledList() {
    return MakeList(L().enabled);
}

KedoTxLight::LightList& KedoTxLight::GetVisibleList() {
    return MakeList(L().visible);
}

KedoTxLight::LightList& KedoTxLight::GetActiveList() {
    return MakeList(L().active);
}

KedoTxLight::KedoTxLight(KedoTxLightShape* shape) : KedoObject("texture_light"), mShape(shape) {}

KedoTxLight::~KedoTxLight() {
    // Called non-virtually: a derived light is already gone by now.
    KedoTxLight::SetEnable(false);
    KedoTxLight::SetVisible(false);
    KedoTxLight::SetActive(false);
}

void KedoTxLight::SetEnable(bool enable) {
    if (enable == mEnabled) return;
    if (enable) {
        mEnabled = true;
        GetEnabledList().Append(this);
        return;
    }
    SetVisible(false);
    SetActive(false);
    mEnabled = false;
    Leave(GetEnabledList(), this);
}

void KedoTxLight::SetVisible(bool visible) {
    if (visible == mVisible) return;
    if (visible) {
        mVisible = true;
        GetVisibleList().Append(this);
        return;
    }
    SetActive(false);
    mVisible = false;
    Leave(GetVisibleList(), this);
}

void KedoTxLight::SetActive(bool active) {
    if (active == mActive) return;
    mActive = active;
    if (active)
        GetActiveList().Append(this);
    else
        Leave(GetActiveList(), this);
}

void KedoTxLight::SetCamera(const KedoCamera* camera) {
    const KedoVector3 c = camera->GetWorldPosition();
    auto* node = GetEnabledList().GetFirst();
    while (node) {
        KedoTxLight* light = node->GetValue();
        node = node->GetNext(); // the light may leave other lists, never this one
        const KedoVector3 p = light->GetWorldPosition();
        const KedoVector3 d = c - p;
        if (std::sqrt(DotProduct(d, d)) > kVisibleRange) {
            light->SetVisible(false);
            continue;
        }
        const KedoVector4& dims = light->GetDimensions();
        KedoCameraSphere sphere;
        KedoSphere box;
        box.position = KedoVector4(p.x, p.y, p.z, 1.0f);
        box.size = light->GetWorldDirection(KedoVector3(dims.x, dims.y, dims.z));
        box.radius = dims.w;
        sphere = box;
        light->SetVisible(sphere.VisibilityTest(camera) >= 0);
    }
    s_Camera = camera;
}

void KedoTxLight::SetActive(const KedoSphere* sphere) {
    auto* node = GetVisibleList().GetFirst();
    while (node) {
        KedoTxLight* light = node->GetValue();
        node = node->GetNext();
        const float d = light->GetDistance(*sphere, const_cast<KedoCamera*>(s_Camera));
        const KedoVector3 s = light->GetScale();
        float threshold = 0.5f / s.x;
        if (0.5f / s.y > threshold) threshold = 0.5f / s.y;
        if (1.0f / s.z > threshold) threshold = 1.0f / s.z;
        light->SetActive(d < threshold);
    }
}

void KedoTxLight::InitTxLights(KedoVideo* video) {
    GetEnabledList();
    GetVisibleList();
    GetActiveList();
    for (auto* node = KedoTxLightShapeList().GetFirst(); node; node = node->GetNext())
        node->GetValue()->Init(video);
}
