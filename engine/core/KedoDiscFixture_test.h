// Tests only: a small disc made in a temporary folder and mounted for the test's duration, with
// the file reader's search paths cleared around it.
#pragma once

#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class DiscTest : public testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        mRoot = std::filesystem::temp_directory_path() /
                ("kedo-disc-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
        KedoFile::ClearPaths();
    }
    void TearDown() override {
        KedoFile::ClearPaths();
        host::dvd::Unmount();
        std::filesystem::remove_all(mRoot);
    }

    // Writes a file of the disc (folders made as needed); call Mount once the disc is complete.
    void Put(const std::string& path, const std::string& bytes) {
        const std::filesystem::path full = mRoot / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void Folder(const std::string& path) { std::filesystem::create_directories(mRoot / path); }
    void Mount() { ASSERT_TRUE(host::dvd::Mount(mRoot.string())); }

    // The whole content of an open file, through Getc.
    static std::string Contents(const KedoFile& file) {
        std::string out;
        file.Rewind();
        for (int c; (c = file.Getc()) >= 0;) out.push_back(char(c));
        return out;
    }

    std::filesystem::path mRoot;
};
