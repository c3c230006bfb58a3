// The console light: holds one of the eight hardware light slots while active, and loads itself
// into that slot with its position in view space whenever a camera sets its view.
#pragma once

#include <cstdint>

#include "engine/scene/surfaces/KedoLight.h"
#include "host/gx/GX.h"

class gcLight : public KedoLight {
public:
    static constexpr int kMaxActive = 8;

    explicit gcLight(const KedoLightDescriptor& desc);
    ~gcLight() override;

    using KedoLight::SetActive;
    using KedoLight::SetProperties;
    void SetProperties() override {}
    void SetEnable(bool on) override;
    bool GetEnable() override { return mEnabled; }
    // Taking a hardware slot and joining the active list; a ninth light is refused (stays inactive).
    void SetActive(bool on) override;
    bool GetActive() override { return mActive; }
    KedoVector3 GetDirection() override;

    // Recomputes this light for a camera's view matrix and, when active, reloads its slot.
    void SetProperties(const host::mtx::Mtx view);
    // The same for every active light, in activation order.
    static void Gamecube_SetupLights(const host::mtx::Mtx view);

    // The hardware slot held while active (1, 2, 4 ... 128), 0 when inactive.
    uint32_t GetLightId() const { return mLightId; }
    const host::gx::LightObj& GetLightObj() const { return mLightObj; }

    struct ActiveList {
        gcLight* lights[kMaxActive];
        int count;
    };
    // Enabled lights in address order.
    struct EnabledList {
        gcLight** lights;
        int count;
    };
    static const ActiveList& GetActiveList();
    static EnabledList GetEnabledList();
    // The OR of the slots of all active lights.
    static uint32_t GetLitMask();
    // Slots back in their first order (tests); only while no light is active.
    static void ResetForTests();

private:
    host::gx::LightObj mLightObj{};
    uint32_t mLightId = 0;
    bool mActive = false;
    bool mEnabled = false;
};

// The hardware lights a lit draw uses: every active light's slot while render state 38 is on, else 0.
uint32_t GetActiveLightMask();
