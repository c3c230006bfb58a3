/*
 * Builds the bonus tables from the config and answers what a still-locked bonus needs. Init resets
 * the static tables, then ProcessConfig feeds scopes to BonusMatScopeHandler, which appends items
 * and passes their counts to RegisterBonus. All state is static, so Init must run before the
 * tables are read, and running it again starts over.
 */
#include "game/shell/BonusManager.h"

#include "engine/config/FScope.h"
#include "engine/config/UString.h"
#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

uint8_t BonusManager::mBonusTable[kIds];
BonusManager::BonusMat BonusManager::sBonusMatList[kMaxBonusMats];
uint8_t BonusManager::sNumBonusMats = 0;
char16_t BonusManager::mBuf[kBufChars];

namespace {

constexpr const char* kFile = "Bonus.cfg";
constexpr unsigned int kItem = CalcLowerCRC("item", 0);
constexpr unsigned int kBonus = CalcLowerCRC("bonus", 0);

// The case labels are CRCs worked out at compile time, so two keywords with the same CRC would not
// compile. An unknown keyword still makes an item, of kind kKindOther.
uint8_t KindOf(const char* keyword) {
    switch (CalcLowerCRC(keyword, 0)) {
    case CalcLowerCRC("unitviewer", 0):
        return BonusManager::kKindUnitViewer;
    case CalcLowerCRC("jukebox", 0):
        return BonusManager::kKindJukebox;
    case CalcLowerCRC("sketchbook", 0):
        return BonusManager::kKindSketchbook;
    case CalcLowerCRC("movie", 0):
        return BonusManager::kKindMovie;
    default:
        return BonusManager::kKindOther;
    }
}

} // namespace

void BonusManager::Init() {
    // Filling by byte works because each entry is one byte. The reset has to come before
    // ProcessConfig, whose handler adds to these tables.
    std::memset(mBonusTable, kNeverByCount, sizeof mBonusTable);
    sNumBonusMats = 0;
    std::memset(sBonusMatList, 0, sizeof sBonusMatList);
    ProcessConfig(kFile, BonusMatScopeHandler, false);
}

void BonusManager::RegisterBonus(uint8_t id, uint8_t count) {
    // Entry 0 is never written here, so it keeps 255 from Init. An id such as 255 (always
    // available) is ignored as well.
    if (id >= 1 && id < kIds) mBonusTable[id] = count;
}

const char16_t* BonusManager::GetBonusNeededString(uint8_t id) {
    // An id of 32 or more reads entry 0. The text lives in the shared mBuf, so the next call
    // overwrites it.
    u_snprintf(mBuf, kBufChars, "interface.ifsBonus.still_locked", int(mBonusTable[id < kIds ? id : 0]));
    return mBuf;
}

void BonusManager::BonusMatScopeHandler(FScope* scope) {
    if (scope->GetNameCRC() != kItem) return;
    const char* kind = scope->NextArgString();
    const char* name = scope->NextArgString();
    // The list has room for nine items; the menus show no more.
    if (sNumBonusMats >= kMaxBonusMats) {
        host::os::Report("\"%s\": Item(\"%s\", \"%s\"): the list holds %d items; this one is left out\n",
                         kFile, kind, name, kMaxBonusMats);
        return;
    }
    // The slot is filled in place and counted only at the end. An item without a bonus line keeps
    // the id 0 that Init wrote.
    BonusMat& mat = sBonusMatList[sNumBonusMats];
    mat.kind = KindOf(kind);
    if (std::strlen(name) >= sizeof mat.name)
        host::os::Report("\"%s\": Item(\"%s\", \"%s\"): the name is cut to %d characters\n", kFile, kind,
                         name, kNameChars - 1);
    std::snprintf(mat.name, sizeof mat.name, "%s", name);
    while (FScope* line = scope->NextFunction()) {
        if (line->GetNameCRC() != kBonus) continue;
        // Arguments are read in order, id before count: bonus(3, 12) stores id 3 in the item and
        // 12 in mBonusTable[3]. With several bonus lines the item keeps the last id.
        mat.bonusId = uint8_t(line->NextArgInteger());
        // Id 0 is never unlocked: it needs no count.
        if (mat.bonusId != 0) RegisterBonus(mat.bonusId, uint8_t(line->NextArgInteger()));
    }
    ++sNumBonusMats;
}
