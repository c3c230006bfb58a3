// The shell settings record and its start-up, mission and attract-demo hooks.
#include "game/shell/ShellSettings.h"

#include "engine/config/UString.h"
#include "engine/config/VarSys.h"
#include "game/app/GameFeature.h"
#include "platform/sound/SoundCategory.h"

ShellSettings gShellSettings;
char16_t gShellStartText[32] = {};
float gShellTimer = 0.0f;

namespace {

// Calls of the attract demo's render hook over the whole run: the units get their orders on the
// 30th, so only the run's first demo gives any.
int gNumRenderCounts = 0;
constexpr int kOrdersOnCall = 30;
AttractOrdersFunction gAttractOrders = nullptr;

uint8_t DefaultLevel(const char* category) {
    const SoundCategory* c = SoundCategory::Find(category);
    if (!c) return 0;
    const float level = c->GetEffectiveVolume() * 12.0f;
    return level <= 0.0f ? 0 : level >= 12.0f ? 12 : uint8_t(level);
}

// Sets an integer console variable, clamped to its range and notified; a missing one is skipped.
void SetGameVariable(const char* path, int value) {
    VarSys::VarItem* item = VarSys::FindVarItem(path);
    if (item && item->GetType() == VarSys::kInteger)
        static_cast<VarSys::VarItemInteger*>(item)->SetInteger(value);
}

} // namespace

void ShellSettings_Init() {
    gShellSettings.mFirstStart = 1;
    gShellSettings.mDefaultVolume[0] = DefaultLevel("music");
    gShellSettings.mDefaultVolume[1] = DefaultLevel("effects");
    gShellSettings.mDefaultVolume[2] = DefaultLevel("vo");
}

void ShellSettings_PostLoad() {
    if (gShellSettings.mAttractMode != 1) {
        SetGameVariable("game.invincible", gShellSettings.mInvincible);
        SetGameVariable("game.unlimitedammo", gShellSettings.mUnlimitedAmmo);
        return;
    }
    gShellTimer = 0.0f;
    GetLocalizedString(gShellStartText, 32, "interface.ifsStart.press_start");
    GameFeature::SubmitAdd(int(kAttractRenderKey), ShellSettings_RenderCallback);
    SetGameVariable("game.invincible", 1);
    SetGameVariable("game.unlimitedammo", 1);
}

void ShellSettings_PostMission() {
    if (gShellSettings.mAttractMode == 1) GameFeature::SubmitDel(int(kAttractRenderKey));
}

void ShellSettings_RenderCallback(KedoCamera*) {
    if (++gNumRenderCounts == kOrdersOnCall && gAttractOrders) gAttractOrders(gShellSettings.mAttractDemo);
}

void ShellSettings_SetAttractOrders(AttractOrdersFunction orders) {
    gAttractOrders = orders;
}

int SinglePlayerPad() {
    return gShellSettings.mMainPad;
}
