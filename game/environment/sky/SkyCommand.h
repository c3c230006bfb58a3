// The console commands that put every sky setting on the console, so a sky can be tuned while the
// game runs and written out with "sky.save". Registered with the sky and removed with it; every
// command reaches Process with the case-folded CRC of its full dotted name and answers in fixed
// words.
#pragma once

class SkyCommand {
public:
    static void Init();
    static void Done();
    static void Process(unsigned int crc);
    // The commands of the layers (terrain settings, stars, sprites, dome, underwater) and of the
    // weather (lightning, rain, splats, mirror, lights, overlay); false for a CRC of none of them.
    static bool LayerCommand(unsigned int crc);
    static bool WeatherCommand(unsigned int crc);

    // The dome light and sky sprite the "dome.light" and "sprites" commands work on.
    static int domeLightIndex;
    static int skySpritesEditIndex;
};
