/*
 * Load empties the list, derives the file's name and runs the config parser, which calls the
 * static ScopeHandler back. That callback is given just the scope, so sLoading and sFileName carry
 * the list to fill and the name for reports.
 */
#include "game/views/player/cinematic/CinematicDescList.h"

#include <cstdio>
#include <cstring>

#include "engine/config/FScope.h"

namespace {

CinematicDescList* sLoading = nullptr;
char sFileName[1100] = {};

} // namespace

CinematicDescList& CinematicDescList::Mission() {
    static CinematicDescList list;
    return list;
}

void CinematicDescList::FileName(const char* worldName, char* out, std::size_t size) {
    if (!out || size == 0) return;
    if (!worldName) worldName = "";
    const char* dot = std::strchr(worldName, '.');
    // "missions/one.wld" gives 12, hence "missions/one.CIN"; without a dot the whole name is kept.
    const int length = int(dot ? dot - worldName : std::strlen(worldName));
    std::snprintf(out, size, "%.*s.CIN", length, worldName);
}

void CinematicDescList::Load(const char* worldName) {
    RemoveAll();
    FileName(worldName, sFileName, sizeof sFileName);
    CinematicDescList* outer = sLoading;
    sLoading = this;
    ProcessConfig(sFileName, ScopeHandler, false);
    // Back to null after an outermost load, which makes ScopeHandler ignore later calls.
    sLoading = outer;
}

void CinematicDescList::ScopeHandler(FScope* scope) {
    if (!sLoading || !scope || scope->GetNameCRC() != kCinematic) return;
    sLoading->descs.emplace_back();
    sLoading->descs.back().ScopeHandler(scope, sFileName);
}

const CinematicDesc* CinematicDescList::Find(const char* name) const {
    if (!name) return nullptr;
    for (const CinematicDesc& desc : descs)
        if (std::strcmp(desc.name, name) == 0) return &desc;
    return nullptr;
}
