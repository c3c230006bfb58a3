// shellharness [host options] SCENE: the game program showing one test screen of the front end as
// the shell view shows its first screen, through the shell loop's frame steps, until --frames.
// The host options are the game's (--pad-script, --screenshot, --trace-shell, --disc, --card-dir,
// --headless and the rest). Exit statuses: the game's, 2 for a bad command line or scene.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/shell/ViewShell.h"
#include "main/GameProgram.h"
#include "main/HostOptions.h"
#include "tests/ShellPanelScenes.h"
#include "tests/ShellWidgetsScene.h"

namespace {

// The scenes by name; a new scene is one row.
struct Scene {
    const char* name;
    JIFScreen* (*screen)();
};
const Scene kScenes[] = {
    {"widgets", WidgetsScene},
    {"keyboard", KeyboardScene},
    {"stickmenu", StickMenuScene},
};

int Usage(const char* why) {
    std::fprintf(stderr, "shellharness: %s\nusage: shellharness [host options] SCENE\nscenes:", why);
    for (const Scene& scene : kScenes) std::fprintf(stderr, " %s", scene.name);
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
    if (left != 2)
        return Usage(left < 2 ? "no scene named" : "one scene, and nothing else, after the options");
    const char* name = copy[1];
    const Scene* scene = nullptr;
    for (const Scene& s : kScenes)
        if (std::strcmp(s.name, name) == 0) scene = &s;
    if (!scene) return Usage((std::string("no scene \"") + name + "\"").c_str());

    std::vector<char*> game;
    for (int i = 0; i < argc; ++i)
        if (argv[i] != name) game.push_back(argv[i]);
    game.push_back(nullptr);
    ViewShell::sFirstScreen = scene->screen();
    return GameProgramMain(int(game.size()) - 1, game.data());
}
