/*
 * Brings up the host layers without display, sound or pads, hands control to GameMain for the
 * whole run, then shuts them down. The hooks and the script factory go in before that call, since
 * it returns only with the game's result.
 */
#include "bench/WarWorld.h"

#include "bench/WarScript.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoVideo.h"
#include "game/app/loop/GameMain.h"
#include "game/missions/ScriptFeature.h"
#include "host/audio/Output.h"
#include "host/dvd/DVD.h"
#include "host/gx/GLBackend.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"

#include <cstdio>
#include <string>

bool PlayWarWorld(const char* program, const char* disc, gcVideo::PresentHook present,
                  RunState::TurnHook turn, int& result) {
    host::os::Init();
    // An empty folder counts as unreadable. Leaving here needs no shutdown, as no device has
    // started, and `result` stays untouched.
    if (!host::dvd::Mount(disc, "") || host::dvd::FileCount() == 0) {
        std::fprintf(stderr, "%s: cannot read the disc folder '%s'\n", program, disc);
        return false;
    }
    std::string error;
    host::gx::StartDisplay(host::gx::Display::None, error);
    KedoVideo::SetDrawing(false);
    host::os::SetDeterministic(true);
    host::audio::StartOutput(host::audio::Output::Discard, "", error);
    host::pad::StartDevices(false);
    KedoStartup::InitEngine();
    gcVideo::SetPresentHook(present);
    RunState::SetTurnHook(turn);
    ScriptFeature::InstallFactory("demoscript", BuildWarScript);

    // GameMain takes writable argument strings, hence the local copies.
    std::string name = program;
    char world[] = "war.wld";
    char* gameArgs[] = {name.data(), world};
    result = GameMain(2, gameArgs);

    // Stopped in the reverse of their starting order.
    host::pad::StopDevices();
    host::audio::StopOutput();
    host::gx::StopDisplay();
    return true;
}
