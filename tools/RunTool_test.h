// The tests of the command-line tools run the built programs in a temporary folder of their own and
// judge them by their exit status and both outputs; this is that folder and that run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tooltest {

class ToolFolderTest : public testing::Test {
protected:
    struct Run {
        int status;
        std::string out;
        std::string err;
    };

    // `prefix` names the folder, so that a folder left behind by a crash says which tests made it.
    explicit ToolFolderTest(std::string prefix) : mPrefix(std::move(prefix)) {}

    void SetUp() override {
        // The process id and a serial keep parallel test processes and repeated tests apart.
        static int serial = 0;
        mDir = std::filesystem::temp_directory_path() /
               (mPrefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs a tool with arguments (already quoted where needed) in the folder, so that bare names
    // are the folder's files, catching both outputs.
    Run Tool(const char* tool, const std::string& arguments) const {
        const std::string command =
            "cd '" + mDir.string() + "' && '" + tool + "' " + arguments + " >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Get("stdout"), Get("stderr")};
    }

    std::filesystem::path mDir;

private:
    std::string mPrefix;
};

} // namespace tooltest
