// The script API's sky, weather, multiplayer and memory calls: each forwards to one service.
#include "game/missions/utility/MissionUtility.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoFile.h"
#include "engine/render/gc/gcSurface.h"
#include "game/environment/effects/DustEffectManager.h"
#include "game/environment/shadows/ShadowCollector.h"
#include "game/environment/sky/Fogger.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/missions/utility/NameAudit.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/shell/ShellState.h"

// Passes mission script calls on to the static services that own the sky, fog, lightning, dust,
// shadows and multiplayer rounds, and keeps no state here. Arguments go through as given, except
// that a null sky name is dropped and a lightning handle is first turned into an object. The sky
// call also reports its file name to the name audit before loading. The queries return what the
// service or the shell settings hold at that moment.
void MissionUtility::SetSky(const char* file) {
    // Only loaded: the sky is built when the mission's world is.
    if (!file) return;
    // A cookie of 0 or more counts as found. The audit gets the answer either way, and the load is
    // attempted even when the file was not found.
    NameAudit::Ask(NameAudit::kSky, file, KedoFile::FindCookie(file) >= 0);
    Load_Sky(file);
}

void MissionUtility::SetFogRange(float fogNear, float fogFar, float time) {
    Fogger::FadeToRange(fogNear, fogFar, time);
}

void MissionUtility::SetOriginalFog(float time) {
    Fogger::FadeToOriginalFog(time);
}

// Handle 0 clears the source on purpose. A nonzero handle that no longer resolves to an object
// changes nothing, so the earlier source stays.
void MissionUtility::SetLightningSource(int handle) {
    if (handle == 0) {
        SkyLightning::SetSource(nullptr);
        return;
    }
    if (GameObject* unit = GetPointer(handle)) SkyLightning::SetSource(unit);
}

void MissionUtility::SetLightningDelay(float minimum, float maximum) {
    SkyLightning::SetDelay(minimum, maximum);
}

void MissionUtility::SetLightningCount(int count) {
    SkyLightning::SetCount(count);
}

void MissionUtility::FadeOutDust(float time) {
    DustEffectManager::FadeOut(time);
}

void MissionUtility::FadeInDust(float time) {
    DustEffectManager::FadeIn(time);
}

void MissionUtility::DisableAllShadows() {
    g_ShadowCollector.SetNumShadows(0);
}

int MissionUtility::MPGetWave() {
    return MultiplayerManager::GetWave();
}

void MissionUtility::MPSetWave(int wave) {
    MultiplayerManager::SetWave(wave);
}

bool MissionUtility::MPHasGameStarted() {
    return MultiplayerManager::HasGameStarted();
}

bool MissionUtility::MPIsGladiatorRound() {
    return MultiplayerManager::IsGladiatorRound();
}

void MissionUtility::MPStartGladiatorRound() {
    MultiplayerManager::StartGladiatorRound();
}

int MissionUtility::MPGetNumLivePlayers() {
    return MultiplayerManager::GetNumLivePlayers();
}

// Comes from the shell settings, not from MultiplayerManager as the live count does, so the two
// numbers have separate sources.
int MissionUtility::MPGetNumPlayers() {
    return gShellSettings.playerCount;
}

int MissionUtility::GetTextureMemory() {
    return GetTotalTextureMemory();
}

int MissionUtility::GetFreeMemory() {
    return GetFreeMem();
}
