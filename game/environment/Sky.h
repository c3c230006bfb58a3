// The sky and light model of a mission. (Stand-in: remembers the sky file it was asked for.)
#pragma once

class KedoCamera;

void Init_Sky();
void Load_Sky(const char* name);
void Build_Sky();
void Close_Sky();
void Update_Light_Model(float dt);
void SkyTerrainInitializeTerrain();
// Draws the sky dome for a view's camera. (Stand-in: there is no dome yet; the frame is cleared to
// a sky colour instead.)
void Draw_Sky(KedoCamera* camera, int pass);
// The sky file named last ("" when none), and the sky's distance value from the camera entry.
const char* CurrentSkyName();
extern float gSkyDistance;
