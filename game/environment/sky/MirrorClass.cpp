/*
 * Reads the keys of a mirror block into the global mirrorClass record and writes them back out in
 * the same form, so the settings survive a load and a save.
 */
#include "game/environment/sky/MirrorClass.h"

#include "engine/config/FScope.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"

MirrorClass* mirrorClass = nullptr;

void ProcessMirrorInfo(FScope* key) {
    if (!mirrorClass) return;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("UseTexture"):
        mirrorClass->useTexture = key->NextArgInteger();
        break;
    case SkyKeys::Crc("Offset"):
        mirrorClass->offset = key->NextArgFloat();
        break;
    default:
        break;
    }
}

void SaveMirrorInfo(SkyWriter& file) {
    file.Print("MirrorInfo()\n{\n");
    // With no record, the defaults of MirrorClass::Init are written.
    file.Print("\tUseTexture(%d);\n", mirrorClass ? int(mirrorClass->useTexture) : 0);
    file.Print("\tOffset(%f);\n", double(mirrorClass ? mirrorClass->offset : -0.01f));
    file.Print("}\n\n");
}
