// Console lights: the eight hardware slots, the active and enabled collections, and the per-camera
// set-up.
#include "engine/render/gc/gcLight.h"

#include <algorithm>
#include <vector>

#include "engine/render/gc/gcRenderState.h"
#include "host/os/OS.h"

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

// Free slots sit at positions sp..7; the most recently freed one is taken next.
uint32_t light_stack[gcLight::kMaxActive] = {1, 2, 4, 8, 16, 32, 64, 128};
// Number of slots in use, equal to activelist.count between calls. Entries below this position are
// stale and must not be read as the slots now taken.
int light_sp = 0;
uint32_t gxlitmask = 0;
gcLight::ActiveList activelist{{}, 0};
// Kept sorted by address without duplicates, which the binary search in SetEnable depends on.
std::vector<gcLight*>& EnabledLights() {
    static std::vector<gcLight*> lights;
    return lights;
}

uint8_t ColorByte(float channel) {
    // The negated comparison also sends NaN to 0. Fractions are cut off, so 0.5 gives 127.5 and
    // then 127.
    const float v = 255.0f * channel;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint8_t(v);
}

} // namespace

gcLight::gcLight(const KedoLightDescriptor& desc) : KedoLight(desc) {}

gcLight::~gcLight() {
    // Both lists hold plain pointers, so the light must leave them before its memory goes; this
    // also frees its hardware slot.
    SetEnable(false);
    SetActive(false);
}

void gcLight::SetEnable(bool on) {
    if (on == mEnabled) return;
    mEnabled = on;
    std::vector<gcLight*>& lights = EnabledLights();
    const auto at = std::lower_bound(lights.begin(), lights.end(), this, std::less<gcLight*>());
    if (on) {
        if (at == lights.end() || *at != this) lights.insert(at, this);
    } else if (at != lights.end() && *at == this) {
        lights.erase(at);
    }
}

void gcLight::SetActive(bool on) {
    if (on && !mActive) {
        // Returning here leaves mActive false, so a later call can try again and a deactivation
        // will not free a slot the light never had.
        if (light_sp >= kMaxActive) {
            host::os::Report("gcLight: all %d hardware lights are in use; light not activated\n", kMaxActive);
            return;
        }
        mLightId = light_stack[light_sp++];
        gxlitmask |= mLightId;
        gx::LoadLightObjImm(&mLightObj, gx::LightID(mLightId));
        activelist.lights[activelist.count++] = this;
    } else if (!on && mActive) {
        // With slots 1 and 2 taken, freeing slot 1 lowers light_sp to 1 and writes 1 there, so the
        // next activation gets slot 1 again.
        light_stack[--light_sp] = mLightId;
        gxlitmask &= ~mLightId;
        mLightId = 0;
        for (int i = 0; i < activelist.count; ++i) {
            if (activelist.lights[i] != this) continue;
            // Closing the gap by shifting keeps the remaining lights in the order they were
            // activated.
            for (int j = i + 1; j < activelist.count; ++j) activelist.lights[j - 1] = activelist.lights[j];
            --activelist.count;
            break;
        }
    }
    mActive = on;
}

KedoVector3 gcLight::GetDirection() {
    float x, y, z;
    // Reads the light object as last filled in, so a light moved since the last SetProperties
    // still gives its earlier direction.
    gx::GetLightDir(&mLightObj, &x, &y, &z);
    return KedoVector3(x, y, z);
}

void gcLight::SetProperties(const mtx::Mtx view) {
    const KedoVector3 p = GetWorldPosition();
    const KedoVector3 q = GetWorldPosition(KedoVector3(0.0f, 0.0f, 1.0f));
    // This world-space position is provisional: each path through the switch replaces it with a
    // view-space one.
    gx::InitLightPos(&mLightObj, p.x, p.y, p.z);
    gx::InitLightColor(&mLightObj, gx::Color{ColorByte(mDesc.color[0]), ColorByte(mDesc.color[1]),
                                             ColorByte(mDesc.color[2]), 255});
    switch (mDesc.type) {
    case KEDO_LIGHT_DIRECTIONAL: {
        // The light's axis is the direction from its origin to its local (0, 0, 1); it is placed far
        // away against that direction.
        const mtx::Vec dir{q.x - p.x, q.y - p.y, q.z - p.z};
        // An axis of (0, 0, 1) gives (0, 0, -10000). The light's own position is left out, so
        // moving a directional light without turning it changes nothing.
        mtx::Vec far{dir.x * -10000.0f, dir.y * -10000.0f, dir.z * -10000.0f};
        mtx::Vec viewPos, viewDir;
        mtx::MultVec(view, &far, &viewPos);
        // MultVecSR leaves out the view's translation, which must not affect a direction.
        mtx::MultVecSR(view, &dir, &viewDir);
        gx::InitLightPos(&mLightObj, viewPos.x, viewPos.y, viewPos.z);
        gx::InitSpecularDir(&mLightObj, viewDir.x, viewDir.y, viewDir.z);
        gx::InitLightAttn(&mLightObj, 0.0f, 0.0f, 1.0f, 256.0f, 0.0f, -255.0f);
        break;
    }
    case KEDO_LIGHT_SPOT:
    case 3:
        gx::InitLightSpot(&mLightObj, mDesc.range, gx::SP_FLAT);
        [[fallthrough]];
    default: {
        // The hardware lights in view space, as the vertices they light.
        const mtx::Vec world{p.x, p.y, p.z};
        mtx::Vec viewPos;
        mtx::MultVec(view, &world, &viewPos);
        gx::InitLightPos(&mLightObj, viewPos.x, viewPos.y, viewPos.z);
        break;
    }
    }
    // The hardware has its own copy, so changes take effect only after a reload. An inactive light
    // has slot id 0 and nowhere to load to.
    if (mActive) gx::LoadLightObjImm(&mLightObj, gx::LightID(mLightId));
}

void gcLight::Gamecube_SetupLights(const mtx::Mtx view) {
    // The stored positions are in view space, so this must run again whenever the view matrix
    // changes.
    for (int i = 0; i < activelist.count; ++i) activelist.lights[i]->SetProperties(view);
}

const gcLight::ActiveList& gcLight::GetActiveList() {
    return activelist;
}

gcLight::EnabledList gcLight::GetEnabledList() {
    std::vector<gcLight*>& lights = EnabledLights();
    // Points straight into the vector, so the list is valid only until a light is next enabled or
    // disabled.
    return EnabledList{lights.data(), int(lights.size())};
}

uint32_t gcLight::GetLitMask() {
    return gxlitmask;
}

uint32_t GetActiveLightMask() {
    return GetRenderState(kRenderStateLighting) ? gxlitmask : 0;
}

void gcLight::ResetForTests() {
    // Resetting under active lights would hand out slots they still hold, so the call does nothing
    // then.
    if (activelist.count) return;
    for (int i = 0; i < kMaxActive; ++i) light_stack[i] = 1u << i;
    light_sp = 0;
    gxlitmask = 0;
}
