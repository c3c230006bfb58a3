// The mirror settings of the sky file's "MirrorInfo" block; nothing draws with them.
#pragma once

#include <cstdint>

class FScope;
class SkyWriter;

class MirrorClass {
public:
    MirrorClass() { Init(); }
    void Init() {
        useTexture = 0;
        offset = -0.01f;
    }

    int32_t useTexture;
    float offset;
};

// Made by Init_Sky, deleted by Close_Sky.
extern MirrorClass* mirrorClass;

void ProcessMirrorInfo(FScope* key);
void SaveMirrorInfo(SkyWriter& file);
