/*
 * Keeps the scores of four players and holds the statistics screen's pending event and the next
 * mission. Time, shots and kills add into one static array, and all three are ignored while the
 * cinematic view is current, so a cut-scene leaves the records as they were. A kill is traced
 * first, then matched to a player, then counted as a unit or a structure. Every access by player
 * index is range-checked, so an index outside 0 to 3 reads as zero or null and writes nothing.
 */
#include "game/app/loop/PlayerStatistics.h"

#include "game/app/EventTrace.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/GameMain.h"
#include "game/app/loop/MissionHandler.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/units/structures/BuildingPhysics.h"
#include "game/objects/units/structures/StationaryPhysics.h"
#include "game/views/ViewManager.h"
#include "game/weapons/CannonPhysics.h"
#include "game/weapons/OrdnancePhysics.h"
#include "game/weapons/explosions/ExplosionPhysics.h"

#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

PlayerStatisticsData PlayerStatistics::mData[4];
bool PlayerStatistics::sDisableKillCount = false;
int ViewStatistics::mState = 0;
long ViewStatistics::mEvent = -1;
int ViewStatistics::lastMovie = 0;
bool gDisplayingMovie = false;

namespace {

bool InCutscene() {
    return ViewManager::GetCurrentView() == VIEW_CINEMATIC;
}

bool ValidPlayer(int p) {
    return p >= 0 && p < 4;
}

} // namespace

static_assert(PlayerStatistics::kWords == MissionUtility::kStatisticsWords);

bool PlayerStatistics::GetWords(int p, uint32_t (&out)[kWords]) {
    const PlayerStatisticsData* d = PlayerStatistics::GetPlayerStatistics(p);
    if (!d) return false;
    std::memcpy(&out[0], &d->time, 4);
    std::memcpy(&out[1], &d->shots, 4);
    std::memcpy(&out[2], &d->spare, 4);
    std::memcpy(&out[3], &d->kills, 4);
    std::memcpy(&out[4], &d->structureKills, 4);
    return true;
}

// Must keep the word order of GetWords. All five fields have to be filled, since d starts
// uninitialized and is stored whole.
void PlayerStatistics::SetWords(int p, const uint32_t (&in)[kWords]) {
    PlayerStatisticsData d;
    std::memcpy(&d.time, &in[0], 4);
    std::memcpy(&d.shots, &in[1], 4);
    std::memcpy(&d.spare, &in[2], 4);
    std::memcpy(&d.kills, &in[3], 4);
    std::memcpy(&d.structureKills, &in[4], 4);
    PlayerStatistics::SetPlayerStatistics(p, &d);
}

// Also turns kill counting back on after DisableKillCount.
void PlayerStatistics::Clear() {
    for (PlayerStatisticsData& d : mData) d = PlayerStatisticsData{};
    sDisableKillCount = false;
}

void PlayerStatistics::UpdateTime(float dt) {
    if (InCutscene()) return;
    for (PlayerStatisticsData& d : mData) d.time += dt;
}

void PlayerStatistics::RegisterShot(int player) {
    if (InCutscene() || !ValidPlayer(player)) return;
    ++mData[player].shots;
}

void PlayerStatistics::RegisterKill(const KedoObject* killer, const KedoObject* victim) {
    if (InCutscene() || sDisableKillCount) return;
    const GameObject* k = KedoCast<const GameObject>(killer);
    const GameObject* v = KedoCast<const GameObject>(victim);
    // A shot or a blast kills for the unit that fired or set it off, while that unit is in the
    // world; in a match the shooter's player is the match's answer for its sequence number.
    const Physics* ordnance = nullptr;
    if (const KedoTransform* body = k ? k->GetTransform() : nullptr) {
        if (KedoCast<OrdnancePhysics>(body) || KedoCast<ExplosionPhysics>(body))
            ordnance = static_cast<const Physics*>(body);
    }
    const unsigned int ownerSeq = ordnance ? ordnance->GetOwnerSeq() : 0;
    const GameObject* owner =
        ownerSeq != 0 && gameSimWorld ? gameSimWorld->GetObjectList().FindSequence(ownerSeq) : nullptr;
    // Traced before the checks below, so a kill with no killer or no creditable player still
    // leaves an event.
    EventTrace::Kill(owner ? owner : k, v);
    if (!killer || !victim) return;
    int player = k ? k->GetPlayerIndex() : -1;
    if (ordnance) {
        // Outside a match, a shell with owner number 12 credits the player index of unit 12; if
        // that unit is gone, owner is null, player becomes -1 and the range check drops the kill.
        player = MultiplayerManager::IsEnabled() ? MultiplayerManager::GetPlayerIDBySequenceNumber(ownerSeq)
                 : owner                         ? owner->GetPlayerIndex()
                                                 : -1;
    }
    if (!ValidPlayer(player)) return;
    const KedoTransform* victimBody = victim->GetTransform();
    // Structures return early, so they neither raise kills nor reach the multiplayer count.
    if (KedoCast<StationaryPhysics>(victimBody) || KedoCast<BuildingPhysics>(victimBody)) {
        ++mData[player].structureKills;
        return;
    }
    // A unit brought down by its own hand, or by its own shot or blast, is nobody's kill.
    if (killer != victim && owner != victim) ++mData[player].kills;
    // Runs for a self-inflicted loss too, unlike the count above; v is null when the victim is not
    // a GameObject.
    if (v) MultiplayerManager::RegisterKill(player, v->GetPlayerIndex(), v);
}

float PlayerStatistics::GetTime(int p) {
    return ValidPlayer(p) ? mData[p].time : 0.0f;
}
int PlayerStatistics::GetShotCount(int p) {
    return ValidPlayer(p) ? mData[p].shots : 0;
}
int PlayerStatistics::GetKillCount(int p) {
    return ValidPlayer(p) ? mData[p].kills : 0;
}
void PlayerStatistics::SetKillCount(int p, int count) {
    if (ValidPlayer(p)) mData[p].kills = count;
}
// Points into the live array, so the values change with later shots and kills; copy the record to
// keep a snapshot.
const PlayerStatisticsData* PlayerStatistics::GetPlayerStatistics(int p) {
    return ValidPlayer(p) ? &mData[p] : nullptr;
}
void PlayerStatistics::SetPlayerStatistics(int p, const PlayerStatisticsData* data) {
    if (ValidPlayer(p) && data) mData[p] = *data;
}

long ViewStatistics::GetEvent() {
    long e = mEvent;
    mEvent = -1;
    return e;
}

void ViewStatistics::StartNextMission(const char* name, int movie) {
    // The load screen is the shell's: the next loop turn loads this mission (or, when empty,
    // returns to the front end).
    host::os::Report("ViewStatistics::StartNextMission()\n");
    // A name too long for the buffer is cut to fit and stays terminated; null is stored as an
    // empty string.
    std::snprintf(loadFilename, sizeof loadFilename, "%s", name ? name : "");
    host::os::Report("done IFS_Load.SetMission\n");
    lastMovie = movie;
    if (movie != 0) {
        // The cut-scene movie ("cutscene%d") plays in the front end's movie screen, which is not
        // built yet; the mission still follows.
        gDisplayingMovie = true;
        host::os::Report("display movie\n");
    }
    host::os::Report("done JoystickInterface::NextScreen\n");
    MissionHandler::MissionExit();
}
