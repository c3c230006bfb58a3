// What the sky's console commands share: reading the console's arguments into settings (a missing
// argument leaves its setting as it was; names are cut to their 31-character fields) and the
// fixed words of the replies.
#pragma once

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoColor.h"

class SkyCommandArgs {
public:
    // The case-folded CRC of a command's full dotted name.
    static constexpr unsigned int C(const char* name) { return CalcLowerCRC(name, 0); }

    // Whether the command was given an argument (the console counts the command itself).
    static bool HasArgs();
    static bool Int(unsigned int n, int& v);
    static bool Float(unsigned int n, float& v);
    static bool Text(unsigned int n, const char*& v);
    // A name argument into a 32-byte field, cut to 31 characters with a message; false when absent.
    static bool Name(unsigned int n, char (&field)[32], const char* what);
    // The same, the word NULL (any case) emptying the field.
    static bool NullableName(unsigned int n, char (&field)[32], const char* what);
    // Colour arguments 1..4 over a colour: given channels held to 0..255, or stored as bytes.
    static void ColourArgs(KedoColor& c, bool clamp);
    // Float arguments 1..n over the values, each times the scale.
    static void FloatArgs(float* out, int n, float scale = 1.0f);

    // A name, or "NULL" for an empty one.
    static const char* Shown(const char* name);
    static const char* AddOrBlend(bool add);
    static const char* OnOff(bool on);
};
