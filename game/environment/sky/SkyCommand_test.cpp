/*
 * Runs the console commands that edit and print the sky and weather settings and checks what they
 * leave behind. Each test calls StartWeather first, most then load a small sky given as text, and
 * commands go through Run by name with string arguments. Results are read from three places: the
 * reply lines, the global settings structures such as skyInfo and boltInfo, and what the video
 * object recorded. Those settings are shared and persist between commands, so the order of calls
 * within a test matters. The save test also takes them out to sky text and back in.
 */
#include "game/environment/sky/SkyDome.h"
#include "game/environment/sky/SkyFog.h"
#include "game/environment/sky/SkyPointsClass.h"
#include "game/environment/sky/SkySprites.h"
#include "game/environment/sky/SkyTerrainInfo.h"
#include "game/environment/weather/RainClass.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/environment/weather/SkyWeatherFixture_test.h"
#include "game/environment/weather/SplatClass.h"

using Lines = std::vector<std::string>;

// Adds to the weather fixture a way to tell whether the dome was rebuilt with one half or two, by
// counting segments instead of looking at flags.
class SkyCommandTest : public WeatherTest {
protected:
    // Segments the dome made at its last build.
    int DomeSegments() const {
        int n = 0;
        // The geometry is asked for on every call because SkyDome::Build releases the old mesh and
        // makes a new one, so a pointer kept from before a rebuild could be stale. With no
        // geometry the count stays 0.
        if (KedoMeshGeometry* g = SkyDome::GetGeometry())
            for (KedoSegmentList::Iterator it(*g->GetSegments()); it; it++) ++n;
        return n;
    }
};

TEST_F(SkyCommandTest, CommandsAreRegisteredWithTheSkyAndRemovedWithIt) {
    StartWeather();
    for (const char* path :
         {"sky.name", "sky.save", "sky.enable.fullsphere", "sky.bolt.hiteffect", "sun.texture",
          "sky.terrain.specular.texture", "stars.count", "sprites.roll", "dome.light.attenuation",
          "dome.fog.angle", "underwater.enable", "rain.tranPeriod", "splat.windshield.modulate",
          "mirror.offset", "lights.list", "sky.textureoverlay.wavesize"})
        EXPECT_NE(VarSys::FindVarItem(path), nullptr) << path;
    Close_Sky();
    // Only the root names are looked up here: with a root gone, a path such as sun.texture has
    // nothing left to hang from.
    for (const char* path : {"sky", "sun", "stars", "sprites", "dome", "rain", "splat", "mirror", "lights"})
        EXPECT_EQ(VarSys::FindVarItem(path), nullptr) << path;
    // Opens the sky again, so the test does not end with it closed.
    Init_Sky();
}

TEST_F(SkyCommandTest, SettingsAndTheirRepliesInTheCommandsUnits) {
    // The rows run in order on one sky, and later rows rely on earlier ones. One argument to
    // sun.color sets all three channels, so 200 gives 200 200 200 255, while four set each channel
    // and are clamped, 300 to 255 and -4 to 0. Two arguments to sky.fogColor replace red and green
    // and leave blue at 128. Counts are limited too: 7 bolts become 4, a splat block of 200
    // becomes 128. The two splat.water.modulate rows are the same command, which switches the mode
    // at each call.
    struct Case {
        const char* command;
        std::vector<std::string> args;
        Lines reply;
    } cases[] = {
        {"sun.color", {}, {"    sun color = 128 128 128 255"}},
        {"sun.color", {"200"}, {}},
        {"sun.color", {}, {"    sun color = 200 200 200 255"}},
        {"sun.color", {"300", "-4", "7", "9"}, {}},
        {"sun.color", {}, {"    sun color = 255 0 7 9"}},
        {"sky.fogColor", {"10", "20"}, {"    fogColor = 10 20 128 255 RGB"}},
        {"sky.fogRange", {"100.5", "900"}, {"    fogRange =   100 ->   900"}},
        {"sky.fogRamp", {"9"}, {"    fogRamp is reverse exponential squared"}},
        {"sky.fogRamp", {"1"}, {"    fogRamp is exponential"}},
        {"sky.enable.stars", {"1"}, {"    STARS=1"}},
        {"sky.enable.stars", {"0"}, {"    STARS=0"}},
        {"sky.bolt.sound", {"thunder"}, {"    sound = thunder"}},
        {"sky.bolt.sound", {"null"}, {"    sound = NULL"}},
        {"sky.bolt.bolts", {"7"}, {"    bolts=4"}},
        {"splat.water.modulate", {}, {"    texture mode = BLEND"}},
        {"splat.water.modulate", {}, {"    texture mode = ADD"}},
        {"splat.ground.count", {"200"}, {"    block size 128"}},
        {"splat.ground.count", {"20"}, {"    block size 20"}},
        {"rain.count", {"5", "7", "3"}, {"    count = 7x7 3 in each"}},
        {"rain.direction", {"30"}, {"    direction = 30.00deg (0 down, 180 up)"}},
        {"stars.count", {"500"}, {"    star count = 361 along circumference"}},
        {"sprites.select",
         {"64"},
         {"    index = 0", "    NULL BLEND", "    sprite color = 0 0 0 0 RGBA",
          "    azim=0.000000 elev=0.000000 roll=0.000000", "    sprite size = 0.000000 x 0.000000 degrees"}},
        {"sprites.size", {"10", "20"}, {"    sprite size = 10.000000 x 20.000000 degrees"}},
        {"dome.light.select",
         {"32"},
         {"    ambient: 0.000000 0.000000 0.000000", "    CURRENTLY SELECTED LIGHT = 0",
          "    light: DISABLED", "    azim: 0.000000", "    elev: 0.000000",
          "    color: 0.000000 0.000000 0.000000", "    range: 0.000000", "    attenuation: 0.000000"}},
        {"sky.terrain.specular.texture", {"16", "x.tga"}, {}},
        {"sky.terrain.specular.texture", {"3", "y.tga"}, {"    Specular Texture: layer: 3  name: y.tga"}},
        {"sky.terrain.envmap.type", {"3"}, {"    EnvMap Type = PARABOLOID"}},
        {"sky.terrain.envmap.type", {"8"}, {"    EnvMap Type = UNKNOWN"}},
        {"mirror.enable", {"0"}, {"    mirrors DISABLED"}},
        {"underwater.enable", {"1"}, {"    underwater fog is 1 (ENABLED)"}},
        {"sun.angle", {"90"}, {"    sun angle = 90.000deg (6h:0m:0s)"}},
    };
    StartWeather();
    // An empty block sets nothing itself, so the first row's 128 128 128 255 is the colour in
    // force before any command changes it.
    Sky("SkyInfo() {}");
    for (const Case& c : cases) {
        // The command with its arguments labels a failure, since a command name alone can stand
        // for several rows.
        std::string what = c.command;
        for (const std::string& a : c.args) what += " " + a;
        EXPECT_EQ(Run(c.command, c.args), c.reply) << what;
    }
    EXPECT_EQ(skyInfo.sunColor.r, 255);
    EXPECT_EQ(skyInfo.fogColor.b, 128);
    // The row gave 5, 7 and 3; the grid count is the 7, matching the 7x7 in the reply.
    EXPECT_EQ(RainClass::rainInfo.stringGrids, 7);
    // Selecting sprite 64 fell back to index 0, so the sprites.size row after it edited sprite 0.
    EXPECT_EQ(SkyCommand::skySpritesEditIndex, 0);
    // Layer 16 was refused without a reply, while layer 3 was stored.
    EXPECT_STREQ(skyTerrainInfo.specularTextures[3], "y.tga");
}

TEST_F(SkyCommandTest, SunColourRebuildsTheSunAndFogColourTheFogDome) {
    StartWeather();
    Sky("SkyInfo() { Enable(1024); }");
    const size_t lights = video->lights.size();
    Run("sun.color", {"200"});
    // Exactly one light more means the sun was made again once; the newest is at the back, and its
    // red is 200 / 255, about 0.784.
    ASSERT_EQ(video->lights.size(), lights + 1);
    EXPECT_FLOAT_EQ(video->lights.back().color[0], 200.0f / 255.0f);
    // Counted only now, so that segments made by the sun command cannot pass for the fog dome's.
    const size_t segments = video->segments.size();
    Run("sky.fogColor", {"10", "20"});
    EXPECT_EQ(video->Last(20), SkyColorWord(KedoColor(10, 20, 128, 255)));
    EXPECT_GT(video->segments.size(), segments); // the fog dome again
    // Without an argument the colour is not applied, but the fog dome is still rebuilt.
    video->states.clear();
    const size_t again = video->segments.size();
    Run("sky.fogColor");
    EXPECT_FALSE(video->Has(20));
    EXPECT_GT(video->segments.size(), again);
}

// Build makes one segment for each of the four quadrants, and a second for the lower half when the
// full-sphere bit is set, hence 4 or 8.
TEST_F(SkyCommandTest, FullSphereRebuildsTheDomeWithItsLowerHalfOnlyWhenGiven) {
    StartWeather();
    Sky("SkyInfo() {}");
    EXPECT_EQ(DomeSegments(), 4);
    EXPECT_EQ(Run("sky.enable.fullsphere"), Lines{"    FULLSPHERE=0"});
    EXPECT_EQ(DomeSegments(), 4);
    // Setting the bit directly makes the flag and the built mesh disagree, which shows that the
    // command without an argument reports the flag and leaves the mesh alone.
    skyInfo.enableBits |= SKY_ENABLE_FULLSPHERE;
    EXPECT_EQ(Run("sky.enable.fullsphere"), Lines{"    FULLSPHERE=1"});
    EXPECT_EQ(DomeSegments(), 4); // printed only
    EXPECT_EQ(Run("sky.enable.fullsphere", {"1"}), Lines{"    FULLSPHERE=1"});
    EXPECT_EQ(DomeSegments(), 8);
}

TEST_F(SkyCommandTest, LoadingAMissingSkyResetsAndRebuildsTheLayers) {
    StartWeather();
    Put("Moon.tga", "");
    Sky("SpritesInfo() { Sprite(0) { Size(5.0); Texture(\"Moon.tga\"); } } RainInfo() { StringGrids(3); "
        "BeadCount(1); }");
    // Makes sure the sprite was really loaded; otherwise the zero expected after the failed load
    // would prove nothing.
    ASSERT_EQ(skySpritesInfo.count, 1);
    EXPECT_EQ(Run("sky.load", {"nowhere"}), Lines{"    Couldn't find nowhere"});
    EXPECT_STREQ(CurrentSkyName(), "");
    EXPECT_EQ(skySpritesInfo.count, 0);
    EXPECT_EQ(visibleSprite[0].material, nullptr);
    EXPECT_EQ(RainClass::rainInfo.stringGrids, 0);
    // The dome needs no sky file: Build makes its mesh from zeroed settings too, black and
    // untextured.
    EXPECT_NE(SkyDome::GetGeometry(), nullptr);
    // No name and no sky: nothing to load and no name to show.
    EXPECT_EQ(Run("sky.load"), Lines{"    Couldn't find "});
    EXPECT_STREQ(CurrentSkyName(), "");
}

TEST_F(SkyCommandTest, SavedSkiesReadBackTheSame) {
    StartWeather();
    Sky("StarsInfo() { Count(8); } BoltInfo() { Enabled(1); Count(2); }");
    // The selection has to come first, because the size and texture commands carry no index and
    // act on the selected sprite.
    Run("sprites.select", {"5"});
    Run("sprites.size", {"12", "6"});
    Run("sprites.texture", {"Moon.tga"});
    Run("rain.count", {"0", "6", "4"});
    Run("rain.enable", {"1"});
    Run("splat.windshield.count", {"9"});
    Run("sky.bolt.texture", {"bolt.tga"});
    EXPECT_EQ(Run("sky.save", {"storm"}), Lines{"    Saved storm.sky"});
    const std::string first = Saved("storm.sky");
    ASSERT_FALSE(first.empty());
    for (const char* block : {"StarsInfo()", "SpritesInfo()", "BoltInfo()", "RainInfo()",
                              "SplatInfo(\"Water\")", "SplatInfo(\"Ground\")", "SplatInfo(\"Screen\")"})
        EXPECT_NE(first.find(block), std::string::npos) << block;
    // The text goes in under a second name, so the load below reads this copy and not the file the
    // command saved.
    Put("again.sky", first);
    Remount();
    Init_Sky();
    EXPECT_EQ(Run("sky.load", {"again.sky"}), Lines{"    Loaded again.sky"});
    EXPECT_EQ(RainClass::rainInfo.stringGrids, 6);
    EXPECT_EQ(RainClass::splatClass->screen.count, 9);
    EXPECT_EQ(skySpritesInfo.count, 1);
    EXPECT_STREQ(boltInfo.texture, "bolt.tga");
    Save_Sky("twice");
    // Comparing whole texts catches a value that is written but not read back. One left out of
    // both saves would go unnoticed here; the check of the block names covers that for whole
    // blocks.
    EXPECT_EQ(Saved("twice.sky"), first);
}

TEST_F(SkyCommandTest, EnvironmentTexturesFillTheSlotsInTurnAndLongNamesAreCut) {
    StartWeather();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Run("sky.terrain.envmap.textures", {"a", "b"}), (Lines{"    a", "    b"}));
    EXPECT_STREQ(skyTerrainInfo.envTextures[0], "a");
    EXPECT_STREQ(skyTerrainInfo.envTextures[1], "b");
    EXPECT_EQ(skyTerrainInfo.envTextureCount, 2);
    // Longer than the name fields hold: 40 characters are cut to 31, which leaves room for the
    // terminating zero in a 32-byte field such as skyDomeInfo.texture.
    const std::string longName(40, 'x');
    for (const char* command : {"dome.texture", "dome.fog.texture", "sky.bolt.hiteffect", "sun.texture"}) {
        Run(command, {longName});
        EXPECT_EQ(sLines.size(), 1u) << command;
    }
    EXPECT_EQ(std::string(skyDomeInfo.texture), std::string(31, 'x'));
    EXPECT_EQ(std::string(skyFogInfo.texture), std::string(31, 'x'));
    EXPECT_EQ(std::string(boltInfo.hitEffect), std::string(31, 'x'));
    EXPECT_EQ(std::string(skyInfo.sunTextureName), std::string(31, 'x'));
}

TEST_F(SkyCommandTest, TheSkyNameVariableLoadsASkyOnce) {
    StartWeather();
    Put("night.sky", "StarsInfo() { Count(5); }");
    Remount();
    // The cast is unchecked and relies on sky.name being registered as a string variable; a null
    // result passes through it and is caught by the next line.
    auto* name = static_cast<VarSys::VarItemString*>(VarSys::FindVarItem("sky.name"));
    ASSERT_NE(name, nullptr);
    // Assigning the variable is itself the load, with no sky.load command; the star count of 5
    // below can come only from the file's contents.
    name->SetString("night.sky");
    EXPECT_STREQ(CurrentSkyName(), "night.sky");
    EXPECT_STREQ(name->GetString(), "night.sky");
    EXPECT_EQ(skyPointsInfo.count, 5);
}
