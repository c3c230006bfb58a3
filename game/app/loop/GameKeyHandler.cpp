/*
 * Creates a console scope of debug commands and integer switches, and carries the commands out.
 * Init builds the items and names Process as the scope's handler; Process then finds the command
 * by comparing the CRC it receives with that of each name. Toggled display flags live in static
 * members, while the switches stay in VarSys and are looked up by path on every query, so they
 * read as off before Init and after Done. The static flags and presets outlive Done, and the next
 * Init fills fresh items from the presets.
 */
#include "game/app/loop/GameKeyHandler.h"

#include "engine/config/Console.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoVideo.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/MissionHandler.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

#include <cmath>

bool GameKeyHandler::showSafeFrame = false;
bool GameKeyHandler::showStatistics = false;
bool GameKeyHandler::showRenderProfile = false;
bool GameKeyHandler::showProfile = false;
bool GameKeyHandler::showBuildNumber = false;
char GameKeyHandler::gameLoadName[256] = "";
// The two presets are copied into items only by Init, so changing them while the scope exists has
// no effect until the next Init.
bool GameKeyHandler::sInitialInvincible = false;
bool GameKeyHandler::sInitialUnlimitedAmmo = false;

namespace {

// A missing item, or one that is not an integer, reads as 0. The cast result is used as an integer
// item only after the type check has passed.
int Value(const char* path) {
    auto* item = static_cast<VarSys::VarItemInteger*>(VarSys::FindVarItem(path));
    return item && item->GetType() == VarSys::kInteger ? item->GetInteger() : 0;
}

void SetValue(const char* path, int v) {
    auto* item = static_cast<VarSys::VarItemInteger*>(VarSys::FindVarItem(path));
    if (item && item->GetType() == VarSys::kInteger) item->SetInteger(v);
}

// The arguments the console passed with the command being run.
const char* FirstStringArgument() {
    const char* text = nullptr;
    // A failed fetch or null text becomes an empty string, so callers can test the first character
    // without a null check.
    return Console::GetArgString(1, text) && text ? text : "";
}

// Places an object of the named class, on team 0, where the current camera stands and with its
// rotation. Without a camera the descriptor keeps its own default placement.
void InsertObject(const char* argument) {
    if (!argument || !*argument || !gameSimWorld || !gameVisWorld) return;
    char name[257];
    std::snprintf(name, sizeof name, "%s", argument);
    size_t n = std::strlen(name);
    // The extension must be all lower or all upper case and have a name before it: "keytank.ODF"
    // has length 11, is cut at index 7 and leaves "keytank", while a bare ".odf" stays whole.
    if (n > 4 && (std::strcmp(name + n - 4, ".odf") == 0 || std::strcmp(name + n - 4, ".ODF") == 0))
        name[n - 4] = '\0';
    GameObjectClass* cls = GameObjectClass::Find(name);
    if (!cls) return;
    GameObjectDescriptor desc(name);
    desc.cls = cls;
    desc.team = 0;
    desc.name = CalcStrID("", 0);
    // Taken after the class lookup, so an unknown name uses up no sequence number.
    desc.seqNo = gameSimWorld->GetObjectList().TakeSequence();
    desc.playerIndex = -1;
    KedoCamera* camera = gameVisWorld->GetCurrentCamera();
    // Recorded outside the null test, once before each camera read, so the number of records does
    // not depend on whether a camera exists.
    KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
    if (camera) desc.orientation = camera->GetRotation();
    KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
    if (camera) desc.position = camera->GetPosition();
    // Build hands back a reference that this command does not keep; it is released at once.
    if (GameObject* obj = cls->Build(desc)) obj->Release();
}

// Sets the ratio to the second argument over the first, then reports the ratio in force. Arguments
// 3 and 4 give 4/3, reported as "3 4"; with an argument missing, the command just reports.
void AspectRatio() {
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    if (!camera) return;
    int a = 0;
    int b = 0;
    // A zero width would make the ratio infinite: such a request only reports.
    if (Console::GetArgInteger(1, a) && Console::GetArgInteger(2, b) && a != 0) {
        KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
        camera->SetAspectRatio(float(b) / float(a));
    }
    int n = 0, whole = 0;
    GameKeyHandler::AspectReport(camera->GetAspect(), n, whole);
    Console::Message("game.aspectratio: %d %d", n, whole);
}

// Written as a subtraction because 2147483648 does not fit an int, so its negation would not be an
// int constant.
constexpr int kMin = -2147483647 - 1;
constexpr int kMax = 2147483647;

} // namespace

void GameKeyHandler::Init() {
    VarSys::RegisterHandler("game", Process, VarSys::kCallBack);
    for (const char* cmd : {"game.load", "game.save", "game.filepath", "game.refreshtextures",
                            "game.framerate", "game.safeframe", "game.renderprofile", "game.profile",
                            "game.pause", "game.cheat", "game.asciisave", "game.binsave", "game.insertobject",
                            "game.aspectratio", "game.showtextures", "game.rendercollision"}) {
        VarSys::CreateCmd(cmd, 0);
    }
    // The limits span the whole int range, so negative values can be stored; the query methods
    // count them as off.
    VarSys::CreateInteger("game.invincible", sInitialInvincible ? 1 : 0, 0, kMin, kMax);
    VarSys::CreateInteger("game.unlimitedammo", sInitialUnlimitedAmmo ? 1 : 0, 0, kMin, kMax);
    VarSys::CreateInteger("game.interfaceon", 1, 0, kMin, kMax);
    VarSys::CreateInteger("game.render.box", 0, 0, kMin, kMax);
    VarSys::CreateInteger("game.render.bsp", 0, 0, kMin, kMax);
    VarSys::CreateInteger("game.render.sphere", 0, 0, kMin, kMax);
    VarSys::CreateInteger("game.render.geometry", 1, 0, kMin, kMax);
    // Carries the callback flag, unlike the other integers, because Process must copy a new value
    // into showBuildNumber.
    VarSys::CreateInteger("game.showbuildnumber", 0, VarSys::kCallBack, kMin, kMax);
    VarSys::CreateInteger("game.screenshotmode", 0, 0, kMin, kMax);
}

void GameKeyHandler::Done() {
    // Deleting the scope's root also removes the items below it.
    VarSys::DeleteItem("game");
}

void GameKeyHandler::AspectReport(float r, int& n, int& whole) {
    // Stands when no multiple matches: 1.2345678 * 16 is about 19.75, which gives n = 16 and whole
    // = 19.
    n = 16;
    for (int k = 1; k <= 16; ++k) {
        double v = double(r) * k;
        double f = v - std::floor(v);
        // Just an excess above a whole number counts. 4/3 held as a float is slightly high, so
        // three times it lands barely over 4 and the search stops at k = 3.
        if (f < 0.0001) {
            n = k;
            break;
        }
    }
    whole = int(std::floor(double(r) * n));
}

void GameKeyHandler::Process(unsigned int crc) {
    if (crc == CalcLowerCRC("game.filepath", 0)) {
        Console::Message("Rebuilding file paths...");
        KedoFile::ClearPaths();
        KedoFile::AddPath("Addon", true);
        KedoFile::AddPath("Data", true);
        KedoFile::AddPath(".", false);
    } else if (crc == CalcLowerCRC("game.framerate", 0)) {
        showStatistics = !showStatistics;
    } else if (crc == CalcLowerCRC("game.safeframe", 0)) {
        showSafeFrame = !showSafeFrame;
    } else if (crc == CalcLowerCRC("game.renderprofile", 0)) {
        showRenderProfile = !showRenderProfile;
        // Switching a profile on also switches statistics on; switching it off leaves statistics
        // as they are.
        if (showRenderProfile) showStatistics = true;
    } else if (crc == CalcLowerCRC("game.profile", 0)) {
        showProfile = !showProfile;
        if (showProfile) showStatistics = true;
    } else if (crc == CalcLowerCRC("game.showbuildnumber", 0)) {
        // Follows the variable instead of toggling. Any nonzero value counts, even a negative one,
        // unlike the "> 0" queries below.
        showBuildNumber = Value("game.showbuildnumber") != 0;
    } else if (crc == CalcLowerCRC("game.rendercollision", 0)) {
        // Only when both are on does the command clear, and then the sphere goes too. If one or
        // neither is on, both are set and the sphere is left alone.
        if (Value("game.render.box") != 0 && Value("game.render.bsp") != 0) {
            SetValue("game.render.box", 0);
            SetValue("game.render.bsp", 0);
            SetValue("game.render.sphere", 0);
        } else {
            SetValue("game.render.box", 1);
            SetValue("game.render.bsp", 1);
        }
    } else if (crc == CalcLowerCRC("game.cheat", 0)) {
        Console::Message("Nothing happens.");
    } else if (crc == CalcLowerCRC("game.refreshtextures", 0)) {
        Console::Message("Refreshing texture cache...");
        if (gameVisWorld && gameVisWorld->GetVideo()) gameVisWorld->GetVideo()->RefreshAllSurfaces();
    } else if (crc == CalcLowerCRC("game.load", 0)) {
        const char* name = FirstStringArgument();
        // Copied before the choice, so an empty argument also wipes the name left by an earlier
        // load. Longer names are cut to 255 characters.
        std::snprintf(gameLoadName, sizeof gameLoadName, "%s", name);
        if (gameLoadName[0] == '\0')
            PromptLoadGame();
        else
            NoPromptLoadGame(gameLoadName);
    } else if (crc == CalcLowerCRC("game.insertobject", 0)) {
        InsertObject(FirstStringArgument());
    } else if (crc == CalcLowerCRC("game.aspectratio", 0)) {
        AspectRatio();
    }
}

bool GameKeyHandler::IsInvincible() {
    return Value("game.invincible") > 0;
}
bool GameKeyHandler::IsUnlimitedAmmo() {
    return Value("game.unlimitedammo") > 0;
}
bool GameKeyHandler::InterfaceOn() {
    return Value("game.interfaceon") > 0;
}
bool GameKeyHandler::IsScreenShotMode() {
    return Value("game.screenshotmode") > 0;
}
bool GameKeyHandler::GetRenderBoxes() {
    return Value("game.render.box") > 0;
}
bool GameKeyHandler::GetRenderBsp() {
    return Value("game.render.bsp") > 0;
}
bool GameKeyHandler::GetRenderSphere() {
    return Value("game.render.sphere") > 0;
}
// Starts on, as InterfaceOn does, whereas boxes, bsp and sphere start off.
bool GameKeyHandler::GetRenderGeometry() {
    return Value("game.render.geometry") > 0;
}
