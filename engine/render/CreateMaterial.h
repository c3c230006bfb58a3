// Materials from attribute words: meshes and interface widgets carry a 32-bit attribute word and up
// to four surfaces instead of a material class; the word picks the kind, the video device makes it.
#pragma once

#include <cstdint>

class KedoMaterial;
class KedoSurface;

// Bits 8-15 the kind number; for kind 0, 0x10 hard-edged and 0x04 or 0x08 transparent. The whole
// word becomes the material's attribute flags.
struct AttribData {
    uint32_t value;

    constexpr explicit AttribData(uint32_t v) : value(v) {}
    constexpr int Kind() const { return int((value >> 8) & 0xFF); }
};

// A new material of the word's kind made by the cameras' video device, with s0 on stage 0 (also
// when null) and s1 to s3 on stages 1 to 3 where given; one reference, the caller's. The name is not
// used. Null, with a message, when there is no video device.
KedoMaterial* CreateMaterial(const char* name, KedoSurface* s0, KedoSurface* s1, KedoSurface* s2,
                             KedoSurface* s3, AttribData attributes);
