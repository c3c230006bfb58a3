// shellharness [host options] SCENE [ARGUMENTS]: the game program showing one test screen of the
// front end as the shell view shows its first screen, through the shell loop's frame steps, until
// --frames (or until the scene is done). The host options are the game's (--pad-script,
// --screenshot, --trace-shell, --disc, --card-dir, --card-fault, --headless and the rest). Exit
// statuses: the game's when it failed, else the scene's own (0 for scenes without one), 2 for a bad
// command line or scene.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/shell/ViewShell.h"
#include "main/GameProgram.h"
#include "main/HostOptions.h"
#include "tests/ShellPanelScenes.h"
#include "tests/ShellProfileScene.h"
#include "tests/ShellWidgetsScene.h"

namespace {

// The scenes by name with their arguments; a new scene is one row. A scene's screen is null, with
// why, for arguments it refuses; status, when there is one, gives the exit status of a run the game
// ended well.
struct Scene {
    const char* name;
    const char* arguments;
    int argumentCount;
    JIFScreen* (*screen)(char** arguments, const char*& why);
    int (*status)();
};
const Scene kScenes[] = {
    {"widgets", "", 0, [](char**, const char*&) { return WidgetsScene(); }, nullptr},
    {"keyboard", "", 0, [](char**, const char*&) { return KeyboardScene(); }, nullptr},
    {"stickmenu", "", 0, [](char**, const char*&) { return StickMenuScene(); }, nullptr},
    {"profile", " NAME SLOT", 2,
     [](char** arguments, const char*& why) { return ProfileScene(arguments[0], arguments[1], why); },
     ProfileSceneStatus},
};

int Usage(const char* why) {
    std::fprintf(stderr,
                 "shellharness: %s\nusage: shellharness [host options] SCENE [ARGUMENTS]\nscenes:", why);
    for (const Scene& scene : kScenes) std::fprintf(stderr, " %s%s;", scene.name, scene.arguments);
    std::fprintf(stderr, "\nhost options:\n%s", host::main::kHostOptionsHelp);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The host options are read here only to find the scene: the game reads them again.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int left = argc;
    host::main::HostOptions options;
    std::string error;
    if (!host::main::ParseHostOptions(left, copy.data(), options, error)) return Usage(error.c_str());
    if (options.help) {
        Usage("the scenes and options");
        return 0;
    }
    if (left < 2) return Usage("no scene named");
    const char* name = copy[1];
    const Scene* scene = nullptr;
    for (const Scene& s : kScenes)
        if (std::strcmp(s.name, name) == 0) scene = &s;
    if (!scene) return Usage((std::string("no scene \"") + name + "\"").c_str());
    if (left != 2 + scene->argumentCount)
        return Usage(
            scene->argumentCount == 0
                ? "one scene, and nothing else, after the options"
                : (std::string("the scene \"") + name + "\" takes" + scene->arguments + " after it").c_str());
    const char* why = "";
    JIFScreen* screen = scene->screen(copy.data() + 2, why);
    if (!screen) return Usage(why);

    // The game gets every argument but the scene's name and its own arguments.
    std::vector<char*> game;
    for (int i = 0; i < argc; ++i) {
        bool sceneWord = false;
        for (int k = 1; k < 2 + scene->argumentCount; ++k) sceneWord |= argv[i] == copy[k];
        if (!sceneWord) game.push_back(argv[i]);
    }
    game.push_back(nullptr);
    ViewShell::sFirstScreen = screen;
    const int status = GameProgramMain(int(game.size()) - 1, game.data());
    return status == 0 && scene->status ? scene->status() : status;
}
