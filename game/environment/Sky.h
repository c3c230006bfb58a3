// The sky and light model of a mission. (Stand-in: remembers the sky file it was asked for.)
#pragma once

void Init_Sky();
void Load_Sky(const char* name);
void Build_Sky();
void Close_Sky();
void Update_Light_Model(float dt);
void SkyTerrainInitializeTerrain();
// The sky file named last ("" when none), and the sky's distance value from the camera entry.
const char* CurrentSkyName();
extern float gSkyDistance;
