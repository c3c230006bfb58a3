// What the sky's block readers share: the block and key names they compare by CRC, colour
// arguments clamped to bytes, and names copied into fixed fields without overrunning them.
#pragma once

#include <cstddef>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoColor.h"

class FScope;
class KedoMaterial;
class KedoVideo;
struct SURFACE_CONTEXT;

class SkyKeys {
public:
    // The case-folded CRC of a block or key name.
    static constexpr unsigned int Crc(const char* name) { return CalcLowerCRC(name, 0); }
    // Three integer arguments, each held to 0..255, with alpha 255.
    static KedoColor ReadColor(FScope* key);
    // Four integer arguments, each held to 0..255.
    static KedoColor ReadColorAlpha(FScope* key);
    // Copies text into a field of `size` bytes, cut to size - 1 characters and terminated; a cut
    // name is reported with the field's purpose.
    static void CopyName(char* field, std::size_t size, const char* text, const char* what);
    // The surface context the sky's textures are asked for with: the conversion and alpha words
    // given, the flag byte 1, the rest 0.
    static SURFACE_CONTEXT Context(unsigned int conversion, unsigned int alphaMode);
    // A new "FlexibleMaterial" of the device, with the caller's reference; null without a device.
    static KedoMaterial* FlexibleMaterial(KedoVideo* video);
    // The float of an angle in degrees in radians, and back, as files and memory keep them.
    static constexpr float kDegToRad = 0.017453292f;
    static constexpr float kRadToDeg = 57.29578f;
};
