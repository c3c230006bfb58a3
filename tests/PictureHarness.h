// The start-up, command line and screenshot check that the picture harnesses share: the game on the
// demo disc, headless, drawing only the frames a screenshot asks for, until a frame count is reached.
//
//   NAME DISC FRAMES [FLAG] FRAME:FILE...
//
// A harness builds one, calls Start, puts its mission script in through the script table's factory
// hook, then calls Run. Exit statuses: 0 when every screenshot was written, 1 (with a message) when
// the display could not start or a screenshot is missing, 2 for a bad command line or disc.
#pragma once

#include <string>
#include <vector>

class PictureHarness {
public:
    // name: the program's name in its messages; args: the usage line after the name; mission: the
    // world file the game runs; flag: an optional switch accepted among the screenshots (or nullptr).
    PictureHarness(const char* name, const char* args, const char* mission, const char* flag = nullptr);

    // Reads the command line, mounts the disc, starts the offscreen display, the discarded audio and
    // the engine. 0 when all is ready, otherwise the exit status to return.
    int Start(int argc, char** argv);
    // Whether the command line gave the flag.
    bool FlagGiven() const { return flagGiven; }
    // Runs the game on the mission, stops the devices and checks that every screenshot was written.
    int Run();

private:
    int Usage(const char* why) const;

    const char* name;
    const char* args;
    const char* mission;
    const char* flag;
    bool flagGiven = false;
    std::vector<std::string> shots;
};
