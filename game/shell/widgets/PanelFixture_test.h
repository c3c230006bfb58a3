// What the panel tests share: the shell fixture with a disc whose "localize.cfg" holds the texts
// the widgets show, and the shell sounds a test's actions played.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/config/LocalizeDisc_test.h"
#include "game/shell/ShellFixture_test.h"

// Gives a test a disc of its own: LoadTexts writes a text file into a fresh temporary folder,
// mounts that folder and starts the variable system, and TearDown undoes this. Tests that need no
// texts can skip LoadTexts. Sounds reads the shell's trace from where its last call stopped.
class PanelFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        mSoundLinesSeen = 0;
    }
    void TearDown() override {
        // The variables, paths and mount go before the folder they rest on. mRoot is empty when
        // LoadTexts was not called, and then there is nothing to delete.
        VarSys::Done();
        KedoFile::ClearPaths();
        host::dvd::Unmount();
        if (!mRoot.empty()) std::filesystem::remove_all(mRoot);
        ShellFixture::TearDown();
    }

    // Loads the widgets' texts, the keyboard showing `alphabet`.
    void LoadTexts(const std::u16string& alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") {
        using namespace localize_test;
        // The process id separates test processes running at once, and the serial separates calls
        // within one process.
        static int serial = 0;
        mRoot = std::filesystem::temp_directory_path() /
                ("kedo-widgets-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(mRoot);
        const std::string texts =
            File(Group("interface",
                       Group("general", Text("ok", u"OK") + Text("yes", u"Yes") + Text("no", u"No") +
                                            Text("back", u"Back")) +
                           Group("subMemCard", Text("manage", u"Manage") + Text("format", u"Format") +
                                                   Text("retry", u"Retry") + Text("continue", u"Continue")) +
                           Group("ifsPauseStat", Text("restart", u"Restart") + Text("quit", u"Quit")) +
                           Group("subKeyboard", Text("alphabet", alphabet) + Text("delete", u"Delete"))));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the mount.
        std::ofstream(mRoot / "localize.cfg", std::ios::binary) << texts;
        KedoFile::ClearPaths();
        // A failed assertion leaves only this method, so the calling test runs on without the path
        // and the variables.
        ASSERT_TRUE(host::dvd::Mount(mRoot.string()));
        KedoFile::AddPath("/", false);
        VarSys::Init();
    }

    // The ids of the shell sounds played since the last call.
    std::vector<int> Sounds() {
        std::vector<int> ids;
        const Lines lines = TraceLines();
        for (size_t i = mSoundLinesSeen; i < lines.size(); ++i) {
            int frame = 0, id = 0;
            // Both numbers must be read for a line to count: "shell 12 sound 3" gives 3, and other
            // trace lines are passed over.
            if (std::sscanf(lines[i].c_str(), "shell %d sound %d", &frame, &id) == 2) ids.push_back(id);
        }
        // Lines that are not sounds count as seen too, so each call starts after the whole trace
        // read so far.
        mSoundLinesSeen = lines.size();
        return ids;
    }

    static std::string Narrow(const char16_t* text) {
        std::string out;
        // Keeps one char of each character, which is exact only for ASCII labels. Null gives an
        // empty string.
        for (; text && *text; ++text) out += char(*text);
        return out;
    }

    std::filesystem::path mRoot;
    size_t mSoundLinesSeen = 0;
};
