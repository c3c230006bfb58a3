// Tests and benchmarks only: localised texts put straight into the running variable system.
#pragma once

#include <string>

#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"

namespace localize_test {

// Makes `text` the localised text of a top-level key; the variable system must be running.
inline void PutText(const char* key, const std::u16string& text) {
    // A stored text starts with two units that are not part of it.
    const std::u16string units = std::u16string(2, u'\0') + text;
    auto* item =
        new (false) VarSys::VarItemBinary(key, CalcLowerCRC(key, VarSys::gLocalizedStrings->GetNameCRC()), 0);
    item->SetBinary(unsigned(units.size()) * 2, reinterpret_cast<const unsigned char*>(units.data()));
    item->Attach(VarSys::gLocalizedStrings);
    item->Release();
}

} // namespace localize_test
