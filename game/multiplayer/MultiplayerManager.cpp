/*
 * Keeps the four player records of a multiplayer match, with its parameters and the map's spawn
 * points and bases, all in static storage that the methods share. Create sets the start-up state,
 * SetGameParameters brings in a match's rules and AddPlayer fills one slot per joining player. The
 * rules must be in place before players are added or cleared, because AddPlayer and
 * ClearPlayerData choose teams and configurations by gameParam. The player counts are worked out
 * from the slots' states on demand.
 */
#include "game/multiplayer/MultiplayerManager.h"

#include "engine/config/UString.h"
#include "engine/core/KedoCRC.h"

#include <cstring>

std::vector<MultiplayerManager::SpawnPoint> MultiplayerManager::spawnPoints;
MultiplayerManager::Base MultiplayerManager::bases[kBases];

namespace {

bool IsSlot(int player) {
    return player >= 0 && player < MultiplayerManager::kMaxPlayers;
}

// An empty slot, or one whose player is out of an academy match.
bool EmptyOrOut(const MultiplayerManager::MultiPlayerPlayerInfo& info) {
    return info.state == MultiplayerManager::kStateEmpty || info.state == MultiplayerManager::kStateOut;
}

} // namespace

// The masks are opened before the records are cleared, because with team play ClearPlayerData
// picks each slot's configuration from them.
void MultiplayerManager::Create() {
    for (uint8_t& mask : PLAYER_CONFIG_TEAM) mask = kAnyTeam;
    enabled = 0;
    ClearPlayerData();
    for (uint32_t& name : mUnitNames) name = CalcStrCRC("Player1", 0);
}

// A null pointer leaves the current parameters as they are.
void MultiplayerManager::SetGameParameters(const tMPGameParam* param) {
    // Byte for byte, the padding too: the record is also compared and stored as bytes.
    if (param) std::memcpy(static_cast<void*>(&gameParam), param, sizeof gameParam);
}

// Academy mode is tested before team play, so it wins when both are set. With team play and team
// -1 the result depends on playerCount, which is raised last: the first to join reads 0 and gets
// team 1, the second reads 1 and gets team 2.
void MultiplayerManager::AddPlayer(int player, int config, const char16_t* name, int team, bool cockpitView,
                                   bool rumble, bool crossHair) {
    if (!IsSlot(player)) return;
    MultiPlayerPlayerInfo& info = players[player];
    info.stateTimer = 0.0f;
    // The name is cut to the record's 15 characters.
    info.name[0] = 0;
    if (name) {
        u_strncpy(info.name, name, MultiPlayerPlayerInfo::kNameChars - 1);
        info.name[MultiPlayerPlayerInfo::kNameChars - 1] = 0;
    }
    info.config = config;
    info.state = kStateJoined;
    info.totalOffenseTime = info.invisibleTime = info.quadDamageTime = 0.0f;
    info.inGame = 1;
    info.cockpitView = cockpitView;
    info.rumble = rumble;
    info.crossHair = crossHair;
    if (sSetUnitVisible) sSetUnitVisible(player, true);
    if (gameParam.mode == kModeAcademy)
        info.team = 1;
    else if (gameParam.teamPlay <= 0)
        info.team = player + 1;
    else if (team == -1)
        info.team = playerCount % 2 + 1; // joining in turn alternates blue and red
    else
        info.team = team;
    ++playerCount;
}

// A restart keeps the names and configurations of occupied slots and sends their players back to
// choosing. Otherwise all slots are emptied and given a default team, name and configuration.
void MultiplayerManager::ClearPlayerData() {
    const bool restart = mResettingMission != 0;
    const bool teams = gameParam.teamPlay > 0;
    for (int i = 0; i < kMaxPlayers; ++i) {
        MultiPlayerPlayerInfo& info = players[i];
        info.buttonHeld = 0;
        info.stateTimer = info.repeatTimer = 0.0f;
        if (!restart) {
            info.config = 0;
            if (teams) {
                // Slot i goes to team i + 1, whose mask bit is bit i. The first row that allows it
                // wins; if none does, the 0 set above stays.
                for (int c = 0; c < mNumPlayerODFs && c < kConfigs; ++c) {
                    if (PLAYER_CONFIG_TEAM[c] & (1u << i)) {
                        info.config = c;
                        break;
                    }
                }
            }
            info.state = kStateEmpty;
            info.team = i + 1;
            u_snprintf(info.name, MultiPlayerPlayerInfo::kNameChars, "interface.subMPPlayer.playernum",
                       i + 1);
        } else if (info.state != kStateEmpty) {
            info.state = teams ? kStateChoosingTeam : kStateChoosingVehicle;
            if (gameParam.mode == kModeAcademy) info.team = 1;
        }
        info.score = info.prevScore = 0;
        info.scoreFlash = 0.0f;
        info.totalOffenseTime = info.invisibleTime = info.quadDamageTime = 0.0f;
        info.sequence = info.prevSequence = 0;
        info.inGame = 0;
    }
    if (restart)
        mGameState = kGameWaiting;
    else
        playerCount = 0;
    // The restart request lasts for one clear: the next call is a full one unless ResettingMission
    // is called again.
    mResettingMission = 0;
    mGladiatorMode = 0;
    scoreChangeTimer = 0.0f;
}

bool MultiplayerManager::IsPlaying(int player) {
    if (!IsSlot(player)) return false;
    const MultiPlayerPlayerInfo& info = players[player];
    // On the shared academy screen an eliminated player still counts as playing.
    return gameParam.academy ? info.state != kStateEmpty : !EmptyOrOut(info);
}

int MultiplayerManager::GetNumLivePlayers() {
    int live = kMaxPlayers;
    for (const MultiPlayerPlayerInfo& info : players)
        if (EmptyOrOut(info)) --live;
    return live;
}

int MultiplayerManager::GetNumPlayers() {
    if (gameParam.academy || gameParam.mode != kModeAcademy) return playerCount;
    // Mode 3 on split screens: a screen for each player still in, and during a gladiator round
    // also for those who took part in it.
    int n = kMaxPlayers;
    // With two players alive, one slot empty and one player out, n ends at 2, or at 3 in a
    // gladiator round that the eliminated player took part in.
    for (const MultiPlayerPlayerInfo& info : players)
        if (EmptyOrOut(info) && !(mGladiatorMode && info.inGame)) --n;
    // One screen remains when everyone is out, but playerCount is still the upper limit, so the
    // result is 0 when nobody has joined.
    if (n < 1) n = 1;
    return n < playerCount ? n : playerCount;
}

int MultiplayerManager::GetPlayerIDBySequenceNumber(unsigned int seq) {
    // 0 is no unit: an empty slot's numbers must not claim a shot that has no owner.
    if (seq == 0) return -1;
    // If two slots hold the number, the lower one wins.
    for (int i = 0; i < kMaxPlayers; ++i)
        if (players[i].prevSequence == seq || players[i].sequence == seq) return i;
    return -1;
}

const char* MultiplayerManager::GetModeNameString(int mode) {
    static const char* const kKeys[kModes] = {
        "multiplayer.types.deathmatch.name", "multiplayer.types.conquest.name", "multiplayer.types.king.name",
        "multiplayer.types.academy.name",    "multiplayer.types.tag.name",      "multiplayer.types.race.name",
        "multiplayer.types.forcepoint.name"};
    return mode >= 0 && mode < kModes ? kKeys[mode] : "";
}

const char* MultiplayerManager::GetDefaultConfigIconName(int config) {
    // Rows 5 to 11 have no initialiser and are zero-filled, so they read as an empty string too.
    return config >= 0 && config < kConfigs ? DEFAULT_PLAYER_CONFIG_ICON[config] : "";
}

// Adds to the time left instead of replacing it, even while multiplayer is off and GetTotalOffense
// answers -1.
void MultiplayerManager::SetTotalOffense(int player, float seconds) {
    if (IsSlot(player)) players[player].totalOffenseTime += seconds;
}

void MultiplayerManager::SetQuadDamage(int player, float seconds) {
    if (IsSlot(player)) players[player].quadDamageTime += seconds;
}

void MultiplayerManager::SetInvisible(int player, float seconds) {
    if (!IsSlot(player)) return;
    players[player].invisibleTime += seconds;
    if (sSetUnitVisible) sSetUnitVisible(player, false);
}

void MultiplayerManager::AddSpawnPoint(const KedoMatrix& m, int team) {
    SpawnPoint point;
    point.rotation = KedoQuaternion(m);
    point.position = KedoVector3(m.position.x, m.position.y + 5.0f, m.position.z);
    point.team = team;
    spawnPoints.push_back(point);
}

void MultiplayerManager::SetBase(const KedoMatrix& m, int team) {
    if (team < 1 || team > kBases) return;
    Base& base = bases[team - 1];
    base.present = true;
    base.rotation = KedoQuaternion(m);
    base.position = KedoVector3(m.position.x, m.position.y, m.position.z);
}

void MultiplayerManager::Release() {
    spawnPoints.clear();
    for (Base& base : bases) base = Base{};
    // A pending restart is honoured here too: after ResettingMission the players survive the
    // release.
    ClearPlayerData();
}
