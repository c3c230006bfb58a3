/*
 * Builds the run's table of light defaults and tears it down again. LightClassInit makes the list
 * first, because each constructor enters its own record there through the global pointer. Cleanup
 * deletes the records, then the list that only points to them.
 */
#include "game/environment/LightClass.h"

#include "engine/core/KedoCRC.h"

LightClassList* classList = nullptr;

namespace {

// Packs four letters with the first in the top byte, so "LPNT" gives 0x4C504E54.
constexpr unsigned int FourCC(const char (&c)[5]) {
    return (unsigned(uint8_t(c[0])) << 24) | (unsigned(uint8_t(c[1])) << 16) |
           (unsigned(uint8_t(c[2])) << 8) | unsigned(uint8_t(c[3]));
}

} // namespace

LightClass::LightClass(unsigned int id, const char* name, LightType type)
    : mId(id), mName(name), mNameId(CalcStrCRC(name, 0)) {
    mDesc = KedoLightDescriptor{};
    mDesc.type = uint32_t(type);
    mDesc.range = 1e15f;
    mDesc.firstAngle = 1.5707964f;
    mDesc.secondAngle = 1.5707964f;
    // Then three words of 0 and ten of 1: an opaque black ambient, white colours and a constant
    // attenuation of 1.
    const float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        mDesc.ambient[i] = ambient[i];
        mDesc.color[i] = 1.0f;
        mDesc.secondColor[i] = 1.0f;
    }
    mDesc.constantAttenuation = 1.0f;
    mDesc.linearAttenuation = 0.0f;
    mDesc.quadraticAttenuation = 0.0f;
    mDesc.reserved = 0;
    mDesc.spare[0] = 0;
    mDesc.spare[1] = 0;
    // With no list, or with the name id already entered, the record stays unlisted and its creator
    // still owns it.
    mListed = classList && classList->Insert(this, mNameId) != nullptr;
}

void LightClass::LightClassInit() {
    if (classList) return;
    classList = new LightClassList;
    const struct {
        char id[5];
        const char* name;
        LightType type;
    } builtIn[] = {{"LPNT", "pointlight", LIGHT_POINT},
                   {"LSPT", "spotlight", LIGHT_SPOT},
                   {"LDIR", "directionlight", LIGHT_DIRECTIONAL}};
    for (const auto& c : builtIn) {
        auto* light = new LightClass(FourCC(c.id), c.name, c.type);
        if (!light->IsListed()) delete light;
    }
}

void LightClass::LightClassCleanup() {
    if (!classList) return;
    // The records go first, while the list can still be walked to reach them.
    for (LightClassList::Iterator it(*classList); it; it++) delete *it;
    delete classList;
    classList = nullptr;
}
