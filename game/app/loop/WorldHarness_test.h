// Tests only: a world of the demo disc loaded headless and run turn by turn as the game runs it,
// with the object and event traces collected as text. Tests set named objects moving through their
// bodies. Two hooks stay open for what later tests install: a mission script before the world
// loads, and the pads' states before every frame.
#pragma once

#include "engine/memory/ARAM_Queue.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/ai/world/AiUnitKinds.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/InputMap.h"
#include "game/app/loop/LoopTestFixture_test.h"
#include "game/app/loop/MissionHandler.h"
#include "game/missions/ScriptFeature.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/ObjectTrace.h"
#include "game/views/player/PlayerViews.h"
#include "host/audio/AX.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "platform/input/Input.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundEngineGC.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class WorldHarness : public LoopTest {
protected:
    // One frame, and so one turn, of 1/60 s.
    static constexpr host::os::Time kFrameTicks = host::os::kTimerClock / 60;

    void SetUp() override {
        LoopTest::SetUp();
        // The demo disc as built, copied so that a test may add files of its own before Load.
        std::filesystem::copy(KEDO_DEMO_DISC, mRoot, std::filesystem::copy_options::recursive);
        trace = std::tmpfile();
        ASSERT_NE(trace, nullptr);
        sCurrent = this;
    }
    void TearDown() override {
        if (loaded) {
            MissionHandler::Exit();
            MissionHandler::Done();
            Input::Done();
            host::pad::StopDevices();
            host::pad::ResetForTests();
        }
        RunState::SetTurnHook(nullptr);
        EventTrace::SetOutput(nullptr);
        sCurrent = nullptr;
        if (route) std::fclose(route);
        route = nullptr;
        std::fclose(trace);
        LoopTest::TearDown();
        host::os::SetDeterministic(false);
    }

    // Loads the world file and enters its mission, tracing events from the first object built.
    void Load(const char* world) {
        StartWorlds();
        // The game's search paths: add-ons first, then the data folders, then the disc's root.
        KedoFile::ClearPaths();
        KedoFile::AddPath("Addon", true);
        KedoFile::AddPath("Data", true);
        KedoFile::AddPath(".", false);
        host::os::SetDeterministic(true);
        host::pad::ResetForTests();
        host::pad::StartDevices(false);
        Input::Init(0, 0, 640, 480);
        if (installMissionScript) installMissionScript();
        std::snprintf(loadFilename, sizeof loadFilename, "%s", world);
        EventTrace::SetOutput(TraceOut());
        RunState::SetTurnHook(OnTurn);
        MissionHandler::Init();
        MissionHandler::Enter();
        loaded = true;
        ASSERT_TRUE(MissionHandler::Process());
    }
    // The game's sound engine over the disc's bank, with the audio hardware fresh; for a test's
    // mission-script hook, before the world loads.
    static void StartSoundEngine() {
        host::audio::ResetForTests();
        ARAM_Queue::mProtectAddress = 0;
        ARAM_Queue::mProtectSize = 0;
        ASSERT_TRUE(SoundEngineGC::Create());
        SoundEngine::sInstance->Finalize();
    }
    // Takes the sound engine down again, after TearDown.
    static void StopSoundEngine() {
        if (SoundEngine::sInstance) SoundEngine::Destroy();
        SoundCategory::Destroy();
        host::audio::ResetForTests();
        ARAM_Queue::mProtectAddress = 0;
        ARAM_Queue::mProtectSize = 0;
    }
    // Installs `build` as the demo disc's mission script, with the computer-driven controller kinds
    // and the sound engine as the program's start-up files them; for a test's mission-script hook.
    // Answers the factory it replaced, for StopDemoScript after TearDown.
    static ScriptFeature::BuildFunction StartDemoScript(ScriptFeature::BuildFunction build) {
        ScriptFeature::BuildFunction previous = ScriptFeature::InstallFactory("demoscript", build);
        AiUnitKinds::Install();
        StartSoundEngine();
        return previous;
    }
    static void StopDemoScript(ScriptFeature::BuildFunction previous) {
        ScriptFeature::InstallFactory("demoscript", previous);
        StopSoundEngine();
    }
    // For the check that two runs (two processes) give the same answers: when KEDO_SCRIPT_RUN_TRACE
    // names a file, `write` puts the run's answers (its traces, what its script saw) in it.
    static void WriteRunAnswers(const std::function<void(std::FILE*)>& write) {
        const char* out = std::getenv("KEDO_SCRIPT_RUN_TRACE");
        if (!out) return;
        std::FILE* file = std::fopen(out, "w");
        ASSERT_NE(file, nullptr) << out;
        write(file);
        ASSERT_EQ(std::fclose(file), 0) << out;
    }
    // The object of that name in the live-object registry, or null.
    static GameObject* Object(const char* name) {
        return gameSimWorld ? gameSimWorld->GetObjectList().FindName(name) : nullptr;
    }
    // Sets the named object's body moving; false when there is no such object or body.
    static bool Drive(const char* name, const KedoVector3& velocity,
                      const KedoVector3& spin = {0.0f, 0.0f, 0.0f}) {
        GameObject* object = Object(name);
        KedoTransform* body = object ? object->GetTransform() : nullptr;
        if (!body) return false;
        body->SetVelocity(velocity);
        body->SetOmega(spin);
        return true;
    }
    // Runs frames of 1/60 s until `turns` more turns have run (or the mission ends).
    void Run(int turns) {
        const unsigned int until = gameSimWorld->turnNumber + unsigned(turns);
        while (gameSimWorld->turnNumber < until) {
            if (padStates) padStates(frame);
            ++frame;
            host::os::AdvanceTime(kFrameTicks);
            if (!MissionHandler::Process()) return;
        }
    }
    // Every line traced so far.
    std::string Lines() {
        if (route) std::fflush(route);
        std::fflush(trace);
        std::string text;
        std::rewind(trace);
        for (int c; (c = std::fgetc(trace)) != EOF;) text += char(c);
        std::fseek(trace, 0, SEEK_END);
        return text;
    }

    // One object line of the object trace, with the turn of the trace it belongs to.
    struct Traced {
        unsigned int turn = 0;
        unsigned int seq = 0;
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        KedoVector3 velocity{0.0f, 0.0f, 0.0f};
    };
    static std::vector<Traced> ObjectLines(const std::string& lines) {
        std::vector<Traced> out;
        unsigned int turn = 0;
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find('\n', at);
            if (end == std::string::npos) end = lines.size();
            const std::string line = lines.substr(at, end - at);
            at = end + 1;
            unsigned int count = 0;
            Traced t;
            if (std::sscanf(line.c_str(), "objects %u %u", &turn, &count) == 2) continue;
            if (std::sscanf(line.c_str(), "  %u %*s team %*d player %*d pos %f %f %f vel %f %f %f", &t.seq,
                            &t.position.x, &t.position.y, &t.position.z, &t.velocity.x, &t.velocity.y,
                            &t.velocity.z) == 7) {
                t.turn = turn;
                out.push_back(t);
            }
        }
        return out;
    }
    // The turn of the first event line "event <turn> <what>", or -1.
    static int EventTurn(const std::string& lines, const std::string& what) {
        for (size_t at = lines.find(" " + what + "\n"); at != std::string::npos;
             at = lines.find(" " + what + "\n", at + 1)) {
            const size_t start = lines.rfind('\n', at);
            const size_t from = start == std::string::npos ? 0 : start + 1;
            int turn = -1;
            char rest[8];
            if (std::sscanf(lines.c_str() + from, "event %d %7s", &turn, rest) == 2 &&
                lines.compare(from, at - from, "event " + std::to_string(turn)) == 0)
                return turn;
        }
        return -1;
    }

    // Where the traces go, for a test that adds lines of its own among them.
    std::FILE* TraceOut() const { return route ? route : trace; }
    // Sends the traces through a stream laid over TraceOut() (one that also hands the lines to a
    // reader), before Load; the harness closes it.
    void RouteTrace(std::FILE* stream) { route = stream; }

    // The object trace every so many turns, as --trace-objects prints it; 0 for none.
    int traceObjectsEvery = 0;
    // The player's views and the cut-scene's view over the game's input mapping, as the game's
    // start-up installs them (for a test's mission script that shows views).
    static void InstallPlayerViews() {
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
        PlayerViews::Install(inputs);
    }
    // Called once before the world loads, to put a mission script in place.
    std::function<void()> installMissionScript;
    // Called before every frame with its number from 0, to set the pads.
    std::function<void(int frame)> padStates;

private:
    static void OnTurn(unsigned int turn, int) {
        if (sCurrent && sCurrent->traceObjectsEvery > 0 && turn % unsigned(sCurrent->traceObjectsEvery) == 0)
            ObjectTrace::Print(sCurrent->TraceOut(), turn);
    }

    static inline WorldHarness* sCurrent = nullptr;
    std::FILE* trace = nullptr;
    std::FILE* route = nullptr;
    bool loaded = false;
    int frame = 0;
};
