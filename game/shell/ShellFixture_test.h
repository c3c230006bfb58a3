// What the shell's tests share: a screen that writes down every call it gets, the pads' input
// tables under the test's hand, and the shell trace caught in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/KedoTime.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/ShellState.h"
#include "game/shell/ShellTrace.h"
#include "platform/input/Input.h"

// Writes "<name> <call>[ <pad>]" for every call into a log the test reads.
class RecordingScreen : public JIFScreen {
public:
    RecordingScreen(const char* name, std::vector<std::string>& log) : mName(name), mLog(log) {}
    const char* GetName() const override { return mName; }
    void Enter() override {
        JIFScreen::Enter();
        Note(JoystickInterface::IsForwardTransition() ? "Enter forward" : "Enter back");
    }
    void Exit() override {
        JIFScreen::Exit();
        Note("Exit");
    }
    void Update(float step) override {
        JIFScreen::Update(step);
        Note("Update");
    }
    void Render() override { Note("Render"); }
    bool Input_Up(int pad) override { return Pad("Up", pad); }
    bool Input_Down(int pad) override { return Pad("Down", pad); }
    bool Input_Right(int pad) override { return Pad("Right", pad); }
    bool Input_Left(int pad) override { return Pad("Left", pad); }
    bool Input_Accept(int pad) override { return Pad("Accept", pad); }
    bool Input_Back(int pad) override { return Pad("Back", pad); }
    bool Input_Start(int pad) override { return Pad("Start", pad); }
    bool Input_None(int pad) override { return Pad("None", pad); }

    // What the pad handlers return (the base's true by default).
    bool consumes = true;

private:
    void Note(const std::string& what) { mLog.push_back(std::string(mName) + " " + what); }
    bool Pad(const char* what, int pad) {
        Note(std::string(what) + " " + std::to_string(pad));
        return consumes;
    }
    const char* mName;
    std::vector<std::string>& mLog;
};

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gShellSettings = ShellSettings{};
        gShellSettings.mInputMask = gShellSettings.mStoredInputMask = 0xF;
        JoystickInterface::SetInputTables(discrete, analog);
        JoystickInterface::Init();
        KedoTime::fStep = kStep;
        trace = std::tmpfile();
        ShellTrace::SetOutput(trace);
        ShellTrace::SetFrameForTests(0);
    }
    void TearDown() override {
        JoystickInterface::Done();
        JoystickInterface::SetInputTables(nullptr, nullptr);
        ShellTrace::SetOutput(nullptr);
        ShellTrace::SetFrameForTests(-1);
        std::fclose(trace);
        gShellSettings = ShellSettings{};
    }

    // A step the repeat timers add up exactly.
    static constexpr float kStep = 0.0625f;

    bool& Button(int pad, int code) { return discrete[code + 32 * pad]; }
    float& StickX(int pad) { return analog[8 * pad + 4]; }
    float& StickY(int pad) { return analog[8 * pad + 5]; }

    // One frame as the shell runs it: pads, then the update, then drawing; the log of the pads'
    // calls of that frame is returned (Update and Render left out).
    std::vector<std::string> Frame() {
        log.clear();
        JoystickInterface::ProcessInput();
        std::vector<std::string> pads = log;
        JoystickInterface::Update();
        JoystickInterface::Render();
        ShellTrace::SetFrameForTests(++frame);
        return pads;
    }

    // The trace lines written so far.
    std::vector<std::string> TraceLines() {
        std::fflush(trace);
        std::rewind(trace);
        std::vector<std::string> lines;
        char line[256];
        while (std::fgets(line, sizeof line, trace)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        }
        std::fseek(trace, 0, SEEK_END);
        return lines;
    }

    bool discrete[Input::kButtonCount] = {};
    float analog[Input::kAxisCount] = {};
    std::vector<std::string> log;
    std::FILE* trace = nullptr;
    int frame = 0;
};

using Lines = std::vector<std::string>;
