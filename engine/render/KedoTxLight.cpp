// Texture lights and their program-wide lists.
#include "engine/render/KedoTxLight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// Changed whenever the visible list or a light's measure changes; with KedoBaseNode's placement
// stamp it tells the choice table whether it still holds.
uint32_t gMeasureStamp = 0;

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

// The choice of active lights for a drawn segment. Measuring every visible light against every
// segment (a matrix walk up the light's chain and a transform each) was the largest share of drawing
// a busy scene, so the visible lights are laid out once in a table with the bound each gives of its
// reach, and a segment measures only the lights whose bound it does not clear.
//
// The outcome is the one of measuring every light in visible-list order: the table is in that order,
// lights left out are certain to be below no threshold (the bound is taken with a margin far above
// float rounding), and the active list comes out in the same order because lights that stay active
// keep their place and those that become active join the end in visible-list order either way.
//
// The table holds while the visible list, every light's measure (gMeasureStamp) and every placement
// of a scene object (KedoBaseNode's stamp) are as they were when it was made.
struct TxLightChoice {
    static constexpr int kRows = 256; // more visible lights than this are measured one by one
    // Relative margin on the bound: float rounding of a light's measure is below 1e-6 of the
    // magnitudes involved.
    static constexpr float kMargin = 1e-4f;
    // Centres and thresholds beyond this are left to the plain measure.
    static constexpr float kLargest = 1e7f;

    bool valid = false;
    uint32_t placementStamp = 0;
    uint32_t measureStamp = 0;
    int count = 0;
    KedoTxLight* light[kRows];
    // Per row with a bound: the bound's point, 1 / k, and the threshold plus the light's part of
    // the margin.
    float x[kRows], y[kRows], z[kRows], inverseFactor[kRows], reach[kRows];
    // The rows with a bound sorted by x, with their x, and the widest reach and largest 1 / k among
    // them: a segment looks only at the rows within that reach of it along x.
    int byX[kRows];
    float sortedX[kRows];
    int bounded = 0;
    float widest = 0.0f, widestInverse = 0.0f;
    // The rows without a bound, in row order: measured for every segment.
    int unbounded[kRows];
    int unboundedCount = 0;
    // False between choices; true for the rows of `chosen` during one.
    bool candidate[kRows] = {};
    int chosen[kRows];

    static TxLightChoice& Get() {
        static TxLightChoice choice;
        return choice;
    }

    static float Threshold(KedoTxLight* light) {
        const KedoVector3 s = light->GetScale();
        float threshold = 0.5f / s.x;
        if (0.5f / s.y > threshold) threshold = 0.5f / s.y;
        if (1.0f / s.z > threshold) threshold = 1.0f / s.z;
        return threshold;
    }

    static void Measure(KedoTxLight* light, const KedoSphere& sphere) {
        const float d = light->GetDistance(sphere, const_cast<KedoCamera*>(KedoTxLight::s_Camera));
        light->SetActive(d < Threshold(light));
    }

    static bool Sane(float v) { return std::isfinite(v) && std::fabs(v) <= kLargest; }

    // False when there are more visible lights than rows.
    bool Holds() {
        if (valid && placementStamp == KedoBaseNode::PlacementStamp() && measureStamp == gMeasureStamp)
            return true;
        KedoTxLight::LightList& visible = KedoTxLight::GetVisibleList();
        if (visible.GetCount() > kRows) return false;
        count = bounded = unboundedCount = 0;
        widest = widestInverse = 0.0f;
        for (auto* node = visible.GetFirst(); node; node = node->GetNext()) {
            KedoTxLight* l = node->GetValue();
            const int row = count++;
            light[row] = l;
            l->mChoiceSlot = row;
            KedoVector3 p;
            float k = 0.0f;
            const bool has = l->GetDistanceBound(p, k) && k > 0.0f && Sane(k);
            const float threshold = has ? Threshold(l) : 0.0f;
            if (!has || !Sane(p.x) || !Sane(p.y) || !Sane(p.z) || !Sane(threshold)) {
                unbounded[unboundedCount++] = row;
                continue;
            }
            const float size = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
            x[row] = p.x;
            y[row] = p.y;
            z[row] = p.z;
            inverseFactor[row] = 1.0f / k;
            reach[row] = threshold + kMargin * (1.0f + std::fabs(threshold) + size);
            widest = std::max(widest, reach[row] * inverseFactor[row]);
            widestInverse = std::max(widestInverse, inverseFactor[row]);
            byX[bounded++] = row;
        }
        std::sort(byX, byX + bounded, [this](int a, int b) { return x[a] < x[b]; });
        for (int i = 0; i < bounded; ++i) sortedX[i] = x[byX[i]];
        // Measuring may have placed something; the table describes the state after its own making.
        placementStamp = KedoBaseNode::PlacementStamp();
        measureStamp = gMeasureStamp;
        valid = true;
        return true;
    }

    // Sets the activity of every visible light for the sphere; false when the table cannot say.
    bool Choose(const KedoSphere& sphere) {
        const KedoVector4& c = sphere.position;
        const float r = sphere.radius;
        if (!Sane(c.x) || !Sane(c.y) || !Sane(c.z) || !Sane(r) || !Holds()) return false;
        // The segment's part of the margin: a light is passed over when
        // k |c - p| - r >= threshold + margin, margin covering the rounding of both sides.
        const float extra = r + kMargin * (std::fabs(r) + std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z));
        // No row's limit below is wider than this; the factor and the term in c.x keep the rounding
        // of the limits and of the window's ends on the wide side.
        const float half = (widest + std::max(extra, 0.0f) * widestInverse) * 1.001f + 1e-6f * std::fabs(c.x);
        const int from = int(std::lower_bound(sortedX, sortedX + bounded, c.x - half) - sortedX);
        const int to = int(std::upper_bound(sortedX, sortedX + bounded, c.x + half) - sortedX);
        int n = 0;
        for (int i = from; i < to; ++i) {
            const int row = byX[i];
            const float dx = c.x - x[row], dy = c.y - y[row], dz = c.z - z[row];
            const float limit = (reach[row] + extra) * inverseFactor[row];
            if (limit > 0.0f && dx * dx + dy * dy + dz * dz < limit * limit) chosen[n++] = row;
        }
        // Measured in row order, which is the visible list's.
        std::sort(chosen, chosen + n);
        if (unboundedCount > 0) {
            std::copy(unbounded, unbounded + unboundedCount, chosen + n);
            std::inplace_merge(chosen, chosen + n, chosen + n + unboundedCount);
            n += unboundedCount;
        }
        for (int i = 0; i < n; ++i) candidate[chosen[i]] = true;
        // Lights that stop being active leave the active list first; those that stay keep their
        // place, so the list's order does not depend on when they are told.
        for (auto* node = KedoTxLight::GetActiveList().GetFirst(); node;) {
            KedoTxLight* l = node->GetValue();
            node = node->GetNext();
            const int row = l->mChoiceSlot;
            const bool listed = row >= 0 && row < count && light[row] == l;
            if (listed && !candidate[row]) l->SetActive(false);
        }
        for (int i = 0; i < n; ++i) {
            candidate[chosen[i]] = false;
            Measure(light[chosen[i]], sphere);
        }
        return true;
    }
};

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
    ++gMeasureStamp;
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
    if (!node) return; // most scenes have no light in view
    if (TxLightChoice::Get().Choose(*sphere)) return;
    while (node) {
        KedoTxLight* light = node->GetValue();
        node = node->GetNext();
        TxLightChoice::Measure(light, *sphere);
    }
}

bool KedoTxLight::GetDistanceBound(KedoVector3&, float&) {
    return false;
}

void KedoTxLight::MeasureChanged() {
    ++gMeasureStamp;
}

void KedoTxLight::InitTxLights(KedoVideo* video) {
    GetEnabledList();
    GetVisibleList();
    GetActiveList();
    for (auto* node = KedoTxLightShapeList().GetFirst(); node; node = node->GetNext())
        node->GetValue()->Init(video);
}
