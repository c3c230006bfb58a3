// Tests only: "localize.cfg" text. The reader knows its three keywords by CRC alone; these
// spellings have those CRCs.
#pragma once

#include <string>

#include "engine/config/VarSys.h"
#include "engine/core/KedoDiscFixture_test.h"

namespace localize_test {

inline constexpr const char* kStrings = "Strings_acscodey";
inline constexpr const char* kGroup = "Group_aixukqie";
inline constexpr const char* kText = "Text_ajobzzic";

// Four hexadecimal digits per unit, least significant first.
inline std::string Hex(const std::u16string& units) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char16_t u : units)
        for (int shift = 0; shift < 16; shift += 4) out += digits[(u >> shift) & 0xF];
    return out;
}

// A text entry: the two units that precede every stored text, then the text, in pieces of 64
// digits.
inline std::string Text(const std::string& key, const std::u16string& text) {
    std::string hex = Hex(std::u16string(2, u'\0') + text);
    std::string out =
        std::string(kText) + "(\"" + key + "\") { size(" + std::to_string(hex.size() / 2) + ");";
    for (size_t at = 0; at < hex.size(); at += 64) out += " value(\"" + hex.substr(at, 64) + "\");";
    return out + " }\n";
}

inline std::string Group(const std::string& name, const std::string& contents) {
    return std::string(kGroup) + "(\"" + name + "\") {\n" + contents + "}\n";
}

inline std::string File(const std::string& contents) {
    return std::string(kStrings) + "() {\n" + contents + "}\n";
}

// A running variable system whose disc holds the given "localize.cfg".
class LocalizeTest : public DiscTest {
protected:
    void Load(const std::string& text) {
        Put("localize.cfg", text);
        Mount();
        KedoFile::AddPath("/", false);
        VarSys::Init();
    }
    void TearDown() override {
        VarSys::Done();
        DiscTest::TearDown();
    }

    // The localised text of a key, or "!" followed by it when the key was not found.
    static std::u16string Lookup(const char* key) {
        const char16_t* text;
        unsigned int length;
        bool found = VarSys::GetLocalizedString(key, text, length);
        return (found ? u"" : u"!") + std::u16string(text, length);
    }
};

} // namespace localize_test
