/*
 * Reads console arguments into settings and turns settings into reply words. Callers often pass a
 * live setting and ignore the result, so they depend on an absent argument leaving the target
 * untouched.
 */
#include "game/environment/sky/SkyCommandArgs.h"

#include "engine/config/Console.h"
#include "game/environment/sky/SkyKeys.h"

#include <algorithm>
#include <cstdint>
#include <strings.h>

bool SkyCommandArgs::HasArgs() {
    return Console::ArgCount() > 1;
}
bool SkyCommandArgs::Int(unsigned int n, int& v) {
    return Console::GetArgInteger(n, v);
}
bool SkyCommandArgs::Float(unsigned int n, float& v) {
    return Console::GetArgFloat(n, v);
}
bool SkyCommandArgs::Text(unsigned int n, const char*& v) {
    return Console::GetArgString(n, v);
}

bool SkyCommandArgs::Name(unsigned int n, char (&field)[32], const char* what) {
    const char* text = nullptr;
    if (!Text(n, text)) return false;
    SkyKeys::CopyName(field, sizeof field, text, what);
    return true;
}

// The word is tested before copying, as Name would store "NULL" as a texture name.
bool SkyCommandArgs::NullableName(unsigned int n, char (&field)[32], const char* what) {
    const char* text = nullptr;
    if (!Text(n, text)) return false;
    if (strcasecmp(text, "NULL") == 0)
        field[0] = '\0';
    else
        SkyKeys::CopyName(field, sizeof field, text, what);
    return true;
}

// Arguments count from 1, hence i + 1. For 300 the clamp stores 255; without it the byte cast
// keeps the low eight bits, 44.
void SkyCommandArgs::ColourArgs(KedoColor& c, bool clamp) {
    uint8_t* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    for (unsigned int i = 0; i < 4; ++i) {
        int v;
        if (Int(i + 1, v)) *channels[i] = uint8_t(clamp ? std::clamp(v, 0, 255) : v);
    }
}

// The scale touches given values alone, so stored ones are not scaled twice: at 1/255, typing 51
// stores 0.2.
void SkyCommandArgs::FloatArgs(float* out, int n, float scale) {
    for (int i = 0; i < n; ++i) {
        float v;
        if (Float(unsigned(i + 1), v)) out[i] = v * scale;
    }
}

const char* SkyCommandArgs::Shown(const char* name) {
    return name && name[0] ? name : "NULL";
}
const char* SkyCommandArgs::AddOrBlend(bool add) {
    return add ? "ADD" : "BLEND";
}
const char* SkyCommandArgs::OnOff(bool on) {
    return on ? "ENABLED" : "DISABLED";
}
