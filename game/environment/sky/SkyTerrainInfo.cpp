/*
 * Keeps the terrain's environment-map and specular settings in one shared record between reading,
 * saving and handing over. ProcessSkyTerrainInfo picks the parser for each nested block,
 * SaveSkyTerrainInfo writes the record back in the same layout, and SkyTerrainInitializeTerrain
 * passes settings on through SkyWorldTerrain. SkyTerrainInit has to run before a new file is read,
 * since environment textures are appended and other values stay until overwritten.
 */
#include "game/environment/sky/SkyTerrainInfo.h"

#include "engine/config/FScope.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWorldTerrain.h"
#include "game/environment/sky/SkyWriter.h"
#include "host/os/OS.h"

SkyTerrainInfo skyTerrainInfo{};

void SkyTerrainInit() {
    skyTerrainInfo = SkyTerrainInfo{};
    // The assignment above zeroes the layer, so -1 has to be stored after it.
    skyTerrainInfo.envMapLayer = -1;
}

void ProcessEnvMapInfo(FScope* key) {
    SkyTerrainInfo& s = skyTerrainInfo;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Type"):
        s.envMapType = key->NextArgInteger();
        break;
    case SkyKeys::Crc("Layerid"):
        s.envMapLayer = key->NextArgInteger();
        break;
    case SkyKeys::Crc("Texture"): {
        const char* name = key->NextArgString();
        // The record has six slots: further textures are left out.
        if (s.envTextureCount >= SkyTerrainInfo::kEnvTextures) {
            host::os::Report("Sky: environment-map texture \"%s\" left out: at most %d\n", name,
                             SkyTerrainInfo::kEnvTextures);
            break;
        }
        // The count moves on with each name, so the slots fill from 0 in file order.
        SkyKeys::CopyName(s.envTextures[s.envTextureCount++], 32, name, "environment-map texture");
        break;
    }
    default:
        break;
    }
}

void ProcessTerrainSpecularInfo(FScope* key) {
    SkyTerrainInfo& s = skyTerrainInfo;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Enable"):
        s.specularEnable = key->NextArgInteger() != 0;
        break;
    case SkyKeys::Crc("FadeTexture"):
        SkyKeys::CopyName(s.specularFadeTexture, 32, key->NextArgString(), "specular fade texture");
        break;
    case SkyKeys::Crc("SpecularTexture"): {
        // The slot number comes before the name, and one outside 0 to 15 drops the entry before
        // the name is read.
        const int i = key->NextArgInteger();
        if (i < 0 || i >= SkyTerrainInfo::kSpecularTextures) break;
        SkyKeys::CopyName(s.specularTextures[i], 32, key->NextArgString(), "specular texture");
        break;
    }
    default:
        break;
    }
}

void ProcessSkyTerrainInfo(FScope* block) {
    switch (block->GetNameCRC()) {
    case SkyKeys::Crc("EnvMapInfo"):
        ProcessScope(block, ProcessEnvMapInfo);
        break;
    case SkyKeys::Crc("SpecularInfo"):
        ProcessScope(block, ProcessTerrainSpecularInfo);
        break;
    default:
        break;
    }
}

void SaveSkyTerrainInfo(SkyWriter& file) {
    const SkyTerrainInfo& s = skyTerrainInfo;
    file.Print("SkyTerrainInfo()\n{\n");
    file.Print("\tEnvMapInfo()\n");
    file.Print("\t{\n");
    file.Print("\t\tType(%d);\n", int(s.envMapType));
    file.Print("\t\tLayerid(%d);\n", int(s.envMapLayer));
    for (int i = 0; i < s.envTextureCount && i < SkyTerrainInfo::kEnvTextures; ++i)
        file.Print("\t\tTexture(\"%s\");\n", s.envTextures[i]);
    file.Print("\t}\n\n");
    file.Print("\tSpecularInfo()\n");
    file.Print("\t{\n");
    file.Print("\t\tEnable(%d);\n", s.specularEnable ? 1 : 0);
    file.Print("\t\tFadeTexture(\"%s\");\n", s.specularFadeTexture);
    // Blank slots are skipped but the others keep their numbers: names in slots 0 and 5 are
    // written with 0 and 5 and return to the same places.
    for (int i = 0; i < SkyTerrainInfo::kSpecularTextures; ++i)
        if (s.specularTextures[i][0])
            file.Print("\t\tSpecularTexture(%d, \"%s\");\n", i, s.specularTextures[i]);
    file.Print("\t}\n\n");
    file.Print("}\n\n");
}

void SkyTerrainInitializeTerrain() {
    SkyTerrainInfo& s = skyTerrainInfo;
    // The array lives only for this call, although the names it points at sit in skyTerrainInfo.
    // All sixteen pointers are set, and a blank slot arrives as an empty string, not as null.
    char* names[SkyTerrainInfo::kSpecularTextures];
    for (int i = 0; i < SkyTerrainInfo::kSpecularTextures; ++i) names[i] = s.specularTextures[i];
    SkyWorldTerrain::ApplySettings(s.envMapType != 0, s.envMapLayer, s.specularEnable, s.specularFadeTexture,
                                   SkyTerrainInfo::kSpecularTextures, names);
}
