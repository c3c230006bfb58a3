// The variable system's start-up over arbitrary "localize.cfg" bytes, read from a disc in memory the
// way the game reads it, then every text it stored looked up and copied through the 16-bit helpers.
#include "engine/config/UString.h"
#include "engine/config/VarSys.h"
#include "fuzz/FuzzDisc.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Looks up every item of the localised tree by its dotted path.
void LookUpAll(const VarSys::VarItem* scope, const std::string& prefix) {
    for (const VarSys::VarItem* item = scope->GetChild(); item; item = item->GetSibling()) {
        const char* name = item->GetName();
        std::string path = prefix + (name ? name : "");
        const char16_t* text;
        unsigned int length;
        VarSys::GetLocalizedString(path.c_str(), text, length);
        char16_t copy[kLocalizedWorkUnits];
        u_strcpy(copy, path.c_str());
        GetLocalizedString(copy, kLocalizedWorkUnits, path.c_str());
        LookUpAll(item, path + ".");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    if (!fuzzdisc::PutOnDisc("localize.cfg", data, size)) return 0;
    VarSys::Init();
    if (VarSys::gLocalizedStrings) LookUpAll(VarSys::gLocalizedStrings, "");
    VarSys::Done();
    return 0;
}
