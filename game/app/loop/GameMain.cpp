/*
 * Turns the command line into program settings, brings up the engine and the game, alternates
 * between the front-end shell and missions, and shuts it down again. GameMain fixes the order: the
 * arguments are read before the visual world is built from msn_filename, OneTimeInit then relies
 * on that world for fonts and cameras, and WinLoop runs until a quit. The steps share global
 * state: msn_filename carries the mission from the command line, OneTimeInit copies it to
 * loadFilename, and an empty loadFilename sends the loops to the shell. Small hook functions give
 * the rules manager and the shell access to the rest.
 */
#include "game/app/loop/GameMain.h"

#include "engine/config/Console.h"
#include "engine/config/ConsoleOutput.h"
#include "engine/config/FScope.h"
#include "engine/config/StickConsole.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoKeepLinked.h"
#include "engine/core/KedoRand.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "game/ai/records/AIFeature.h"
#include "game/ai/world/AiUnitKinds.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/KedoPredict.h"
#include "game/app/loop/GameKeyHandler.h"
#include "game/app/loop/GameSteps.h"
#include "game/app/loop/InputMap.h"
#include "game/app/loop/LoadBar.h"
#include "game/app/loop/MissionHandler.h"
#include "game/app/player/PlayerControllerWrapper.h"
#include "game/environment/effects/BlurManager.h"
#include "game/environment/terrain/EnvironmentSceneHooks.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/CoronaFeatureLinks.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/SkyLightningLinks.h"
#include "game/objects/units/UnitKinds.h"
#include "game/shell/BonusManager.h"
#include "game/shell/SaveGameManager.h"
#include "game/shell/ShellState.h"
#include "game/shell/ShellTrace.h"
#include "game/shell/widgets/JIStickConsoleMenu.h"
#include "game/views/Draw2DUtil.h"
#include "game/views/DrawTextUtil.h"
#include "game/views/Font.h"
#include "game/views/FontSys.h"
#include "game/views/IFace.h"
#include "game/views/ViewManager.h"
#include "game/views/player/PlayerViews.h"
#include "game/views/player/cinematic/ViewFree.h"
#include "game/views/player/hud/BarHandler.h"
#include "game/views/player/hud/CrossHairManager.h"
#include "game/views/player/hud/HealthBarManager.h"
#include "game/views/player/hud/MapRadar.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "game/weapons/WeaponKinds.h"
#include "game/weapons/explosions/OrdnanceKinds.h"
#include "game/weapons/force/WarpPhysics.h"
#include "host/os/OS.h"
#include "platform/disc/FastLoad.h"
#include "platform/input/Input.h"
#include "platform/loadreport/ArtInfo.h"
#include "platform/loadreport/Batch.h"
#include "platform/rules/Language.h"
#include "platform/rules/TRCManager.h"
#include "platform/sound/SoundEngineGC.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What the console-rules manager needs of the visual world.
void PresentFrame() {
    if (gameVisWorld && gameVisWorld->GetVideo()) gameVisWorld->GetVideo()->Blit();
}
Font* VisDefaultFont() {
    return gameVisWorld ? gameVisWorld->GetDefaultFont() : nullptr;
}
void SetVisViewport(int x, int y, int width, int height) {
    // The hook receives a size but the camera is given the opposite corner: x 10 with width 100
    // gives a right edge of 110. Without a world or a current camera the request is dropped.
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    if (camera) camera->SetViewport(x, y, x + width, y + height);
}
// Answers 0 while there is no visual world, so the caller gets a defined word in that case too.
int VisJournalWord() {
    return gameVisWorld ? int(gameVisWorld->CurrentCameraCrc()) : 0;
}

// The console-rules messages in the interface font, drawn through the visual world's camera.
int FontHeight(Font* font) {
    return font ? int(font->height) : 0;
}
// A missing font answers null here, and 0 in the two measuring helpers, so callers must cope with
// a text that has no lines and no size.
char16_t* FontSplit(Font* font, char16_t* text, int width) {
    return font ? font->SplitStringDB(text, width) : nullptr;
}
int FontWidth(Font* font, const char16_t* text, int n) {
    return font ? int(font->WidthDB(text, n)) : 0;
}
void FontDraw(Font* font, int x, int y, const char16_t* text, unsigned n, uint32_t rgba) {
    KedoCamera* camera = gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
    if (!font || !camera) return;
    // The colour is unpacked from the top byte down: 0xFF8000C0 passes 255, 128, 0 and 192 to
    // KedoColor in that order.
    const KedoColor colour(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba));
    font->DrawDB(camera, x, y, text, n, colour, 1.0f);
}

// Hands out the loadFilename buffer itself, not a copy, so a report made after a change of mission
// reads the new name.
const char* ArtMissionName() {
    return loadFilename;
}

// GetHooks returns a reference, so these assignments land in the manager's own table. A hook added
// here needs its null counterpart in UnhookRules.
void HookUpRules() {
    TRCManager::Hooks& hooks = TRCManager::GetHooks();
    hooks.present = PresentFrame;
    hooks.getDefaultFont = VisDefaultFont;
    hooks.setViewport = SetVisViewport;
    hooks.journalWord = VisJournalWord;
    hooks.fontHeight = FontHeight;
    hooks.fontSplit = FontSplit;
    hooks.fontWidth = FontWidth;
    hooks.fontDraw = FontDraw;
    hooks.isSaveWriting = SaveGameManager::GetIsWriting;
    hooks.setSaveResetFlag = SaveGameManager::SetResetFlag;
}

// Runs before GameMain releases the visual world, so the manager no longer holds these functions
// when the objects behind them go away.
void UnhookRules() {
    TRCManager::Hooks& hooks = TRCManager::GetHooks();
    hooks.present = nullptr;
    hooks.getDefaultFont = nullptr;
    hooks.setViewport = nullptr;
    hooks.journalWord = nullptr;
    hooks.fontHeight = nullptr;
    hooks.fontSplit = nullptr;
    hooks.fontWidth = nullptr;
    hooks.fontDraw = nullptr;
    hooks.isSaveWriting = nullptr;
    hooks.setSaveResetFlag = nullptr;
}

// The interface fonts: a font that cannot be read is missing from the registry, and every request
// for it answers null.
void CreateFonts() {
    // The command line sets gFontJapanese, so it has to be processed before this point; the flag
    // is passed on before the first font is created.
    FontSys::SetJapanese(gFontJapanese != 0);
    FontSys::Init(gameVisWorld->GetVideo());
    FontSys::Create("DEFAULT", "bg14.fff", 1, nullptr);
    FontSys::Create("LARGE", "bg12.fff", 0, nullptr);
    FontSys::Create("TITLE_B", "bg16b.fff", 1, nullptr);
    // If DEFAULT could not be read this stores null, which is why the font helpers above test
    // their font before using it.
    gameVisWorld->SetDefaultFont(FontSys::GetFont("DEFAULT"));
    // The interface layer now takes the console's lines.
    ConsoleOutput::SetWriter(IFace::ConsoleWrite);
}

// Upper case and three letters each, because IsMissionName upper-cases exactly three characters
// before it compares.
const char* const CheckedExtensions[3] = {"SAV", "WLD", "TRN"};

// What an option does once its CRC is recognised. Several CRCs may share one action, and Accept
// stands for options that are recognised but change nothing.
enum class Action {
    ActiveObject,
    InitialView,
    HideInterface,
    FollowActive,
    UnlimitedAmmo,
    Invincible,
    Ai,
    Language,
    Japanese,
    Pal,
    TerrainLod,
    NobodyHome,
    ExitOnFirstUpdate,
    Multiplayer,
    FastLoad,
    AutoRun1,
    AutoRun2,
    Accept,
};

struct Option {
    // CalcLowerCRC of the option's name without its prefix character.
    unsigned int crc;
    // How many of the following words belong to the option; they are skipped together with it.
    int args;
    Action action;
};

// Searched from the top, and the first matching CRC wins. The Accept entries matter for their
// argument counts: 0xFBAD40C3 takes two words, so two mission names right behind it are swallowed
// and not loaded.
const Option kOptions[] = {
    {0x08B7F54B, 1, Action::ActiveObject}, {0x4704D717, 1, Action::ActiveObject},
    {0x47BBF081, 1, Action::InitialView},  {0xC39968BA, 0, Action::HideInterface},
    {0x1DF9F5EB, 0, Action::FollowActive}, {0x09443740, 0, Action::UnlimitedAmmo},
    {0xB00F2220, 0, Action::Invincible},   {0xC2D836AC, 0, Action::Ai},
    {0xD2BB2C13, 1, Action::Language},     {0xB43F3607, 0, Action::Japanese},
    {0x327A3DEA, 0, Action::Pal},          {0xCF3F6118, 0, Action::TerrainLod},
    {0x1529FDC7, 0, Action::NobodyHome},   {0xD6670CFC, 0, Action::ExitOnFirstUpdate},
    {0xE3495028, 0, Action::Multiplayer},  {0xC8AA7568, 0, Action::FastLoad},
    {0xA3C8A6F7, 1, Action::AutoRun1},     {0xAE8B802E, 1, Action::AutoRun2},
    {0xE2D24E4B, 1, Action::Accept},       {0x1AD56B8E, 1, Action::Accept},
    {0x90073FEA, 1, Action::Accept},       {0xEDEE30C5, 1, Action::Accept},
    {0x2883595D, 1, Action::Accept},       {0xFBAD40C3, 2, Action::Accept},
    {0xB4BB0243, 0, Action::Accept},       {0x9BB3B7C4, 0, Action::Accept},
    {0x7FF52BDF, 0, Action::Accept},       {0x9E1B3679, 0, Action::Accept},
};

// A whole decimal integer that fits 32 bits; false for anything else.
bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Four ways to fail: no digits at all, trailing characters as in "4x", overflow of long, and,
    // where long has 64 bits, a value such as 2147483648 that fits long but not int. The lower
    // bound is written as a subtraction because 2147483648 may not fit a 32-bit long. On failure
    // out keeps its value.
    if (end == text || *end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = int(v);
    return true;
}

void SetAutoRun(int mode, const char* mission) {
    size_t n = std::strlen(mission);
    // The length must stay below the buffer size to leave room for the terminator. The test comes
    // before any write, so a refused name leaves mode, count and mission as they were.
    if (n >= sizeof gShellSettings.mAutoPlayMission) {
        host::os::Report(
            "command line: auto-run mission name of %zu characters is too long (at most %zu); ignored\n", n,
            sizeof gShellSettings.mAutoPlayMission - 1);
        return;
    }
    gShellSettings.mAutoPlayMode = mode;
    gShellSettings.mAutoPlayCount = 0;
    std::memcpy(gShellSettings.mAutoPlayMission, mission, n + 1);
}

// Carries out one recognised option. args points at the word after the option, and
// ProcessCommandLine calls this only when o.args words follow, so args[0] may be read for the
// actions listed with one argument.
void Apply(const Option& o, char** args) {
    switch (o.action) {
    case Action::ActiveObject:
        // The object is kept as the CRC of its name. It is made with CalcStrCRC, while option
        // names go through CalcLowerCRC.
        ViewManager::SetInitialActiveObject(CalcStrCRC(args[0], 0));
        break;
    case Action::InitialView: {
        int v = 0;
        if (ParseInt(args[0], v))
            ViewManager::SetInitialView(v);
        else
            host::os::Report("command line: view number '%s' is not a number; ignored\n", args[0]);
        break;
    }
    case Action::HideInterface:
        ViewManager::SetInterfaceVisible(false);
        break;
    case Action::FollowActive:
        ViewFree::sFollowActiveObject = true;
        break;
    case Action::UnlimitedAmmo:
        GameKeyHandler::SetInitialUnlimitedAmmo(true);
        // The loaded mission takes its cheats from the settings' toggles.
        gShellSettings.mUnlimitedAmmo = 1;
        break;
    case Action::Invincible:
        GameKeyHandler::SetInitialInvincible(true);
        gShellSettings.mInvincible = 1;
        break;
    case Action::Ai:
        break; // the AI console is not built yet
    case Action::Language: {
        int v = 0;
        // ParseInt has to succeed before v is compared, and both ends of the range are refused, so
        // gLanguage stays between 0 and kLanguageCount - 1.
        if (!ParseInt(args[0], v) || v < 0 || v >= kLanguageCount) {
            host::os::Report("command line: language '%s' is not a number from 0 to %d; keeping %d\n",
                             args[0], kLanguageCount - 1, gLanguage);
        } else {
            gLanguage = v;
        }
        break;
    }
    case Action::Japanese:
        gFontJapanese = 1;
        break;
    case Action::Pal:
        PALTVFormat = 1;
        break;
    case Action::TerrainLod:
        TERRAIN_LOD = 1;
        // The terrain class has to be told as well as the global; ResetCommandLineState likewise
        // puts both back.
        gcTerrainObj::SetLodIndices(TERRAIN_LOD != 0);
        break;
    case Action::NobodyHome:
        NobodyHome = 1;
        break;
    case Action::ExitOnFirstUpdate:
        ExitOnFirstUpdate = 1;
        // This is the flag the loops test after a shell turn, so setting the global alone would
        // not end the program.
        ShellState::exitOnFirstUpdate = true;
        break;
    case Action::Multiplayer:
        gShellSettings.enabled = 1;
        break;
    case Action::FastLoad:
        // Makes WinLoop hand over to ImageLoop. The fast loader has a flag of its own, set
        // alongside.
        bDoDump = 1;
        FastLoad::bDoDump = true;
        break;
    case Action::AutoRun1:
        SetAutoRun(1, args[0]);
        break;
    case Action::AutoRun2:
        SetAutoRun(2, args[0]);
        break;
    case Action::Accept:
        // Nothing to apply here; the caller skips the option's arguments.
        break;
    }
}

bool IsMissionName(const char* arg) {
    size_t n = std::strlen(arg);
    // The dot must be the fourth character from the end with something in front of it: "a.sav" has
    // length 5 and its dot at index 1, while ".wld" has length 4 and is refused. "demo.wldx" fails
    // because index 5 holds a 'w'.
    if (n <= 4 || arg[n - 4] != '.') return false;
    char ext[4];
    // The cast keeps characters above 127 from reaching toupper as negative values, for which its
    // behaviour is undefined.
    for (int i = 0; i < 3; ++i) ext[i] = char(std::toupper(static_cast<unsigned char>(arg[n - 3 + i])));
    ext[3] = '\0';
    for (const char* e : CheckedExtensions) {
        if (std::strcmp(ext, e) == 0) return true;
    }
    return false;
}

} // namespace

void ResetCommandLineState() {
    ResetProgramSettings();
    gcTerrainObj::SetLodIndices(false);
    ShellState::exitOnFirstUpdate = false;
    ShellState::nothingToRun = false;
    // A fresh object drops the cheats, the multiplayer switch and the auto-run data in one step.
    gShellSettings = ShellSettings{};
    GameKeyHandler::SetInitialInvincible(false);
    GameKeyHandler::SetInitialUnlimitedAmmo(false);
    ViewFree::sFollowActiveObject = false;
    ViewManager::Reset();
}

// Walks the words from index 0 and treats each as an option when it starts with a prefix
// character, otherwise as a possible mission name. Unknown options and other words are passed over
// without a report.
void ProcessCommandLine(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg) continue;
        if (arg[0] == '/' || arg[0] == '-' || arg[0] == '+') {
            // The prefix is left out and the name is hashed in lower case, so "-PAL" and "/pal"
            // find the same entry.
            unsigned int crc = CalcLowerCRC(arg + 1, 0);
            for (const Option& o : kOptions) {
                if (o.crc != crc) continue;
                // The arguments are taken only when all of them are there.
                if (i + o.args < argc) {
                    Apply(o, argv + i + 1);
                    // Skips the words just used; the loop's own step then moves past the last of
                    // them. With argc 3 and an option at index 1, one argument fits since 2 < 3,
                    // but two do not since 3 < 3 fails, and the next word is then read as an
                    // ordinary one.
                    i += o.args;
                }
                break;
            }
            // A prefixed word ends here even when it is unknown, so "-demo.wld" is not taken for a
            // mission.
            continue;
        }
        if (!IsMissionName(arg)) continue;
        size_t n = std::strlen(arg);
        if (n >= sizeof msn_filename) {
            host::os::Report(
                "command line: mission name '%.40s...' (%zu characters) is longer than %zu; ignored\n", arg,
                n, sizeof msn_filename - 1);
            continue;
        }
        // Copies the terminator too, and replaces any mission given earlier. A name that is too
        // long never gets here, so the earlier one stands.
        std::memcpy(msn_filename, arg, n + 1);
    }
}

namespace {

// Case-insensitive comparison over the first n characters of b (n = strlen(b) when whole).
bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop stops at the first terminator, so the texts match only if both ended there: "a"
    // against "ab" compares the terminator with 'b' and fails.
    return *a == *b;
}

// True when prefix runs out first, whatever follows it in text; an empty prefix therefore matches
// everything.
bool HasPrefix(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (!*text) return false;
        if (std::tolower(static_cast<unsigned char>(*text)) !=
            std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// Shows or hides a match player's unit, when there is one: with it go its radar blip, its target
// box and its shadow.
void SetPlayerUnitVisible(int player, bool visible) {
    GameObject* unit = gameSimWorld ? gameSimWorld->GetPlayer(player) : nullptr;
    if (!unit) return;
    constexpr unsigned int kHidden = OBJECT_FLAG_NORADAR | OBJECT_FLAG_INVISIBLE | OBJECT_FLAG_NOTARGETBOX;
    const unsigned int flags = unit->GetObjectFlags();
    // Showing clears the three hiding bits and sets the shadow bit, hiding does the reverse. The
    // unit's other flags pass through unchanged in both cases.
    unit->SetObjectFlags(visible ? (flags & ~kHidden) | OBJECT_FLAG_CAST_SHADOW
                                 : (flags | kHidden) & ~OBJECT_FLAG_CAST_SHADOW);
}

// The player views register themselves into the view manager, the game camera and the phase
// hooks, reading the input mapping and the key handler's switches of this loop.
void InstallViews() {
    PlayerViews::Inputs inputs;
    inputs.controls = user_controls;
    inputs.eyeControls = eye_controls;
    inputs.discreteValues = discrete_value;
    inputs.discreteCount = Input::kButtonCount;
    inputs.analogValues = analog_value;
    inputs.analogCount = Input::kAxisCount;
    inputs.enableInputs = EnableInputs;
    inputs.disableInputs = DisableInputs;
    inputs.flushInputs = FlushInputs;
    inputs.interfaceOn = GameKeyHandler::InterfaceOn;
    // Given by address, so the views see the switch change while the game runs.
    inputs.showSafeFrame = &GameKeyHandler::showSafeFrame;
    inputs.timeScale = RunState::GetTimeScale;
    PlayerViews::Install(inputs);
    CrossHairManager::Install();
    BarHandler::Install();
    ObjectiveDisplay::Install();
    HealthBarManager::Install();
    MapRadar::Install();
}

} // namespace

// Needs the visual world and the search paths that GameMain sets up first, and msn_filename from
// the command line. It leaves behind the simulation world, the managers, the installed views and
// loadFilename, on which WinLoop depends.
void OneTimeInit() {
    KedoValue::Record(1001, KedoValue::kUnchecked);
    Draw2DUtil::Init();
    CreateFonts();
    VarSys::Init();
    MultiplayerManager::Create();
    LoadBar::Advance(1, 0);
    TRCManager::SetDefaultFont();
    LoadBar::Init();
    LoadBar::SetBackdropFromMission(msn_filename);
    SoundEngineGC::Create();
    FastLoad::SetPrepDumpHooks(SoundEngineGC::PrepDump, nullptr);
    // The sound engine may be absent after Create, and so may single listeners; their neutral
    // start values are then skipped and start-up goes on.
    if (SoundEngine* engine = SoundEngine::sInstance) {
        engine->Finalize();
        for (int i = 0; i < SoundEngine::kListeners; ++i) {
            if (Listener* listener = engine->GetListener(i)) {
                listener->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
                listener->SetDopplerFactor(1.0f);
                listener->SetRollOffFactor(1.0f);
            }
        }
    }
    LoadBar::Start("Loading");
    LoadBar::Advance(3, 25);
    KedoValue::Record(1002, KedoValue::kUnchecked);
    gameSimWorld = new GameSimWorld(msn_filename);
    KedoValue::Record(1003, KedoValue::kUnchecked);
    KedoValue::Record(gameVisWorld->CurrentCameraCrc(), KedoValue::kUnchecked);
    LoadBar::Advance(1, 0);
    {
        KedoCamera* camera = gameVisWorld->GetCurrentCamera();
        // The size comes from the camera's pane, right minus left and bottom minus top. Without a
        // camera, input starts with 640 by 480.
        unsigned width = camera ? unsigned(camera->GetPane().right - camera->GetPane().left) : 640;
        unsigned height = camera ? unsigned(camera->GetPane().bottom - camera->GetPane().top) : 480;
        Input::Init(unsigned(reinterpret_cast<uintptr_t>(gameVisWorld->platform0)),
                    unsigned(gameVisWorld->platform1), width, height);
    }
    LoadBar::Advance(1, 0);
    Console::Init();
    // The stick console draws its menu with the shell's widgets.
    StickConsole::Get()->SetMenuHandler(&gStickMenu);
    LoadBar::Advance(1, 0);

    // The seed comes from the calendar clock (which stands still in a deterministic headless run);
    // a replay takes the recorded one.
    int seed = int(host::os::CalendarSeconds());
    KedoJournal::Record(seed);
    // Must follow the journal call: seeding earlier would use the clock's value even in a replay.
    KedoSeed(unsigned(seed));

    ShellSettings_Init();
    // Three kinds of start: without a mission the save-game manager is set up for the shell; with
    // one, the current profile is pointed at the matching multiplayer map or single-player
    // mission. A file that matches no table entry leaves the profile's choice alone.
    if (msn_filename[0] == '\0') {
        SaveGameManager::Init();
    } else if (gShellSettings.enabled) {
        for (int i = 0; i < MPMissionDesc::Multi_sNumMissions; ++i) {
            if (SameText(MPMissionDesc::Multi_sMissionButtonDesc[i].missionFile, msn_filename)) {
                PlayerProfile::GetCurProfile()->curMap = uint8_t(i);
                break;
            }
        }
        gShellSettings.mFirstStart = 0;
        gShellSettings.mInputMask = gShellSettings.mStoredInputMask = 1;
    } else {
        gShellSettings.mFirstStart = 0;
        gShellSettings.mInputMask = gShellSettings.mStoredInputMask = 1;
        for (int i = 0; i < gSPNumMissions; ++i) {
            // The first entry whose name begins the file name wins, so the order of the table
            // decides when one name begins another. The extension needs no match: "mission3" fits
            // "mission3.wld".
            if (HasPrefix(msn_filename, gSPMissionDesc[i].name)) {
                PlayerProfile::GetCurProfile()->curMission = uint8_t(i);
                break;
            }
        }
    }
    LoadBar::Advance(1, 0);
    InstallEnvironmentSceneHooks();
    // The function is stored, not its present result, so later changes of the time scale are seen.
    BlurManager::sTimeScale = RunState::GetTimeScale;
    MultiplayerManager::sSetUnitVisible = SetPlayerUnitVisible;
    WarpPhysics::sSetTimeScale = RunState::SetTimeScale;
    InstallViews();
    GameFeature::InitAll();
    LoadBar::Advance(3, 0);
    FirstInputs();
    // From here on the loops go by loadFilename. The limit of 32 includes the terminator, so a
    // name of 31 characters still arrives whole.
    std::snprintf(loadFilename, 32, "%s", msn_filename);
}

namespace {

// The shell loop's view of the input mapping and the loading bar.
ShellState::Hooks ShellHooks() {
    ShellState::Hooks hooks;
    hooks.nextInputs = NextInputs;
    hooks.flushInputs = FlushInputs;
    hooks.enableInputs = EnableInputs;
    // Wraps Advance because the hook is called without arguments.
    hooks.loadStep = [] { LoadBar::Advance(1, 0); };
    hooks.discrete = discrete_value;
    hooks.analog = analog_value;
    return hooks;
}

// The bonus registry first: the multiplayer maps' bonus lines land in its fresh table.
void ReadMissionTables() {
    BonusManager::Init();
    // Both loops call ClearMissionTables before this, so the handlers fill empty tables.
    ProcessConfig("MissionButtons.cfg", SPMissionButtonHandler, false);
    ProcessConfig("MultiplayerButtons.cfg", MPMissionButtonHandler, false);
}

} // namespace

// The memory-image variant: each loop asks the fast loader for its image first. A PC never
// replaces the program's state with an image, so both loops are still left through Exit and Done.
void ImageLoop() {
    quitFlag = 0;
    // A mission named on the command line skips the first shell turn.
    bool shellTurn = loadFilename[0] == '\0';
    while (!quitFlag) {
        MultiplayerManager::ClearPlayerData();
        host::os::Report("done ClearPlayerData()\n");
        if (shellTurn) {
            FastLoad::SetSaveState(reinterpret_cast<char*>(&gShellSettings), int(sizeof gShellSettings));
            host::os::Report("done SetSaveState()\n");
            char shell[] = "shell";
            FastLoad::Load(shell);
            ClearMissionTables();
            ReadMissionTables();
            ShellState::Init();
            // The dump falls between Init and PostInit, so what PostInit and Enter do comes after
            // the image is taken and is carried out anew on each shell turn.
            FastLoad::Dump(shell);
            ShellState::PostInit();
            ShellState::Enter();
            while (ShellState::Process() && !host::os::QuitRequested()) {
            }
            ShellState::Exit();
            ShellState::Done();
            // Tested after Exit and Done, so the shell is closed on this way out too. Otherwise
            // the mission half follows in the same pass.
            if (ShellState::exitOnFirstUpdate || ShellState::nothingToRun || host::os::QuitRequested()) break;
        }
        FastLoad::SetSaveState(reinterpret_cast<char*>(&gShellSettings), int(sizeof gShellSettings));
        FastLoad::Load(loadFilename);
        ClearMissionTables();
        ReadMissionTables();
        MissionHandler::Init();
        MissionHandler::Enter();
        while (MissionHandler::Process()) {
            if (host::os::QuitRequested()) {
                quitFlag = 1;
                // The loop is not left here: after MissionExit, Process goes on running until it
                // answers false.
                MissionHandler::MissionExit();
            }
        }
        host::os::Report("done MissionLoop()\n");
        MissionHandler::Exit();
        MissionHandler::Done();
        gCommonCleanUp();
        shellTurn = loadFilename[0] == '\0';
    }
}

// Runs one shell turn or one mission per pass and cleans up after either. With bDoDump set,
// ImageLoop does the whole job instead.
void WinLoop() {
    if (bDoDump) {
        ImageLoop();
        return;
    }
    quitFlag = 0;
    bool shellTurn = loadFilename[0] == '\0';
    // Read once for all turns here, while ImageLoop reads them again after each image load.
    ClearMissionTables();
    ReadMissionTables();
    while (!quitFlag) {
        if (shellTurn) {
            MultiplayerManager::ClearPlayerData();
            ShellState::Init();
            ShellState::PostInit();
            ShellState::Enter();
            bool first = true;
            while (ShellState::Process()) {
                if (host::os::QuitRequested()) break;
                first = false;
            }
            (void)first;
            if (ShellState::exitOnFirstUpdate || ShellState::nothingToRun || host::os::QuitRequested())
                quitFlag = 1;
            ShellState::Exit();
            ShellState::Done();
            // A mission turn always follows the shell unless quitFlag was set above.
            shellTurn = false;
        } else {
            MissionHandler::Init();
            MissionHandler::Enter();
            ShellSettings_PostLoad();
            while (MissionHandler::Process()) {
                if (host::os::QuitRequested()) {
                    // The host's quit is the console's power button: leave after this frame.
                    quitFlag = 1;
                    MissionHandler::MissionExit();
                }
            }
            MissionHandler::Exit();
            MissionHandler::Done();
            // Read again after the mission: an empty name leads back to the shell, any other
            // starts the next mission directly.
            shellTurn = loadFilename[0] == '\0';
        }
        gCommonCleanUp();
        Batch::Reset();
    }
}

int GameMain(int argc, char** argv) {
    // Cleared first, so a command line without a mission leaves it empty, which later means the
    // shell.
    msn_filename[0] = '\0';
    ProcessCommandLine(argc, argv);
    RegisterGameSteps();
    CheckGameSteps();
    // Unit classes build the player's controller by its factory's name alone: nothing else names it,
    // and this keeps its file, and the registration it makes, in the program.
    KedoKeepLinked(gPlayerControllerWrapper);
    InstallKedoPredict();
    // The weapon, unit, ordnance and AI kinds are installed before either world is constructed.
    WeaponKinds::Install();
    UnitKinds::Install();
    SkyLightningLinks::Install();
    CoronaFeatureLinks::Install();
    OrdnanceKinds::Install();
    AIFeature::Install();
    AiUnitKinds::Install();
    gameVisWorld = new GameVisWorld(nullptr, 0, msn_filename);
    TRCManager::Init();
    HookUpRules();
    ArtInfo::SetSources(ArtInfo::Sources{ArtMissionName, nullptr, nullptr, nullptr});
    host::os::Note("Starting Kellmar\n------------------\n");
    KedoFile::ClearPaths();
    KedoFile::AddPath("Addon", true);
    KedoFile::AddPath("Data", true);
    KedoFile::AddPath(".", false);
    OneTimeInit();
    // Has to come before WinLoop, whose shell turns use these hooks.
    ShellState::SetHooks(ShellHooks());
    ShellTrace::SetReadCounter(InputReads);
    WinLoop();

    CloseRecording();
    LastInputs();
    Input::Done();
    FastLoad::USB_Close(-1);
    LoadBar::Done();
    SoundEngine::Destroy();
    FastLoad::SetPrepDumpHooks(nullptr, nullptr);
    Draw2DUtil::Done();
    // The console, the visual world and the text drawer let go of the interface layer and its
    // fonts before FontSys::Done ends the font registry.
    ConsoleOutput::SetWriter(nullptr);
    if (gameVisWorld) gameVisWorld->SetDefaultFont(nullptr);
    DrawTextUtil::SetFont(nullptr);
    FontSys::Done();
    GameFeature::CleanupAll();
    Console::Done();
    TRCManager::Done();
    UnhookRules();
    ArtInfo::SetSources(ArtInfo::Sources{});
    // The worlds go in the reverse order of their creation. The pointers are cleared so that the
    // null tests in the helpers above hold afterwards.
    if (gameSimWorld) gameSimWorld->Release();
    gameSimWorld = nullptr;
    if (gameVisWorld) gameVisWorld->Release();
    gameVisWorld = nullptr;
    VarSys::Done();
    return 0;
}
