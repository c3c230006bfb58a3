// The script API's checkpoints: the player's state and the script's values written into the shell
// settings' checkpoint block, which a restart of the mission does not touch.
#include "engine/core/KedoTime.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/shell/ShellState.h"

#include <cstring>

namespace {

MissionCheckpoint& Block() {
    return gShellSettings.mCheckpoint;
}

// Player 0's status record; null when player 0 has no unit, in which case the player's values are
// neither saved nor restored.
StatusData* PlayerStatus() {
    return gameSimWorld ? StatusData::Get(gameSimWorld->GetPlayer(0)) : nullptr;
}

// A value's event line: its kind (b, i or f) and the value as the script holds it.
void TraceValue(const char* what, int index, char kind, uint32_t bits) {
    if (!EventTrace::IsOn()) return;
    if (kind == 'f') {
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        EventTrace::Write("checkpoint", "%s %d f %.9g", what, index, double(f));
    } else if (kind == 'b') {
        unsigned char byte = 0;
        std::memcpy(&byte, &bits, 1);
        EventTrace::Write("checkpoint", "%s %d b %d", what, index, byte != 0 ? 1 : 0);
    } else {
        int i = 0;
        std::memcpy(&i, &bits, sizeof i);
        EventTrace::Write("checkpoint", "%s %d i %d", what, index, i);
    }
}

void Save(uint32_t bits, char kind) {
    MissionCheckpoint& block = Block();
    if (block.writeCount < 0 || block.writeCount >= MissionCheckpoint::kValues) return;
    TraceValue("value", block.writeCount, kind, bits);
    block.values[block.writeCount++] = bits;
}

bool Load(uint32_t& bits, char kind) {
    MissionCheckpoint& block = Block();
    if (block.readCursor < 0 || block.readCursor >= block.writeCount ||
        block.readCursor >= MissionCheckpoint::kValues) {
        EventTrace::Write("checkpoint", "read %d none", block.readCursor);
        return false;
    }
    TraceValue("read", block.readCursor, kind, block.values[block.readCursor]);
    bits = block.values[block.readCursor++];
    return true;
}

} // namespace

void MissionUtility::MidMissionSavePlayer(int savePoint) {
    MissionCheckpoint& block = Block();
    block = MissionCheckpoint{};
    if (const StatusData* status = PlayerStatus()) {
        block.playerHull = status->hull;
        block.playerShield = status->shield;
        for (int i = 0; i < 3; ++i) block.playerAmmo[i] = status->ammo[i];
    }
    block.savePoint = savePoint;
    if (sGetStatistics) sGetStatistics(0, block.statistics);
    EventTrace::Write("checkpoint", "save %d", savePoint);
}

void MissionUtility::MidMissionSave(bool value) {
    // A bool takes the slot's first byte; the others stay as the clear left them.
    uint32_t bits = 0;
    const unsigned char byte = value ? 1 : 0;
    std::memcpy(&bits, &byte, 1);
    Save(bits, 'b');
}

void MissionUtility::MidMissionSave(int value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Save(bits, 'i');
}

void MissionUtility::MidMissionSave(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Save(bits, 'f');
}

int MissionUtility::MidMissionGetSavePoint() {
    return Block().savePoint;
}

void MissionUtility::MidMissionLoadPlayer() {
    MissionCheckpoint& block = Block();
    EventTrace::Write("checkpoint", "load %d", block.savePoint);
    if (StatusData* status = PlayerStatus()) {
        // Written directly: a restored hull is not damage.
        status->hull = block.playerHull;
        status->shield = block.playerShield;
        for (int i = 0; i < 3; ++i) status->ammo[i] = block.playerAmmo[i];
    }
    if (sSetStatistics) sSetStatistics(0, block.statistics);
    float seconds = 0.0f;
    std::memcpy(&seconds, &block.statistics[0], sizeof seconds);
    KedoTime::Start(seconds > 0.0f ? unsigned(seconds * 1000.0f) : 0u);
    block.readCursor = 0;
}

bool MissionUtility::MidMissionLoad(bool& value) {
    uint32_t bits = 0;
    if (!Load(bits, 'b')) return false;
    unsigned char byte = 0;
    std::memcpy(&byte, &bits, 1);
    value = byte != 0;
    return true;
}

bool MissionUtility::MidMissionLoad(int& value) {
    uint32_t bits = 0;
    if (!Load(bits, 'i')) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool MissionUtility::MidMissionLoad(float& value) {
    uint32_t bits = 0;
    if (!Load(bits, 'f')) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

void MissionUtility::MidMissionResetAll() {
    EventTrace::Write("checkpoint", "clear");
    Block() = MissionCheckpoint{};
}
