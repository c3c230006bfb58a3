#include "main/LineTap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gRead;
void Read(const char* line) {
    gRead.push_back(line);
}

std::string Contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    return text;
}

// However the text is written (formatted, in pieces, several lines at once, a character at a time),
// the stream beneath receives it unchanged and the reader each line once, as it ends.
TEST(LineTap, HandsOverEveryLineAndPassesTheTextOn) {
    struct Case {
        const char* name;
        void (*write)(std::FILE*);
        std::vector<std::string> lines;
        std::string text;
    };
    const Case cases[] = {
        {"formatted lines",
         [](std::FILE* f) {
             std::fprintf(f, "turn %u checksum %08x\n", 12u, 0xabcu);
             std::fprintf(f, "objects %u %d\n  1 prop\n", 12u, 1);
         },
         {"turn 12 checksum 00000abc", "objects 12 1", "  1 prop"},
         "turn 12 checksum 00000abc\nobjects 12 1\n  1 prop\n"},
        {"a line in pieces, an empty line",
         [](std::FILE* f) {
             std::fputs("event 3 ", f);
             std::fputs("mission", f);
             std::fputc(' ', f);
             std::fputs("SUCCESS\n\n", f);
         },
         {"event 3 mission SUCCESS", ""},
         "event 3 mission SUCCESS\n\n"},
        {"a character at a time; an unfinished line is handed over at the close",
         [](std::FILE* f) {
             for (const char* c = "ab\ncd"; *c; ++c) std::fputc(*c, f);
         },
         {"ab", "cd"},
         "ab\ncd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRead.clear();
        std::FILE* under = std::tmpfile();
        ASSERT_NE(under, nullptr);
        std::FILE* tap = host::main::OpenLineTap(under, Read);
        ASSERT_NE(tap, nullptr);
        c.write(tap);
        ASSERT_EQ(std::fclose(tap), 0);
        EXPECT_EQ(gRead, c.lines);
        EXPECT_EQ(Contents(under), c.text);
        std::fclose(under);
    }
}

// Each line reaches the reader and the stream beneath inside the call that ends it: a reader acting
// on a line acts before the program's next step.
TEST(LineTap, NothingWaitsInTheTap) {
    gRead.clear();
    std::FILE* under = std::tmpfile();
    ASSERT_NE(under, nullptr);
    std::FILE* tap = host::main::OpenLineTap(under, Read);
    ASSERT_NE(tap, nullptr);
    std::fprintf(tap, "drive %d quit\n", 7);
    EXPECT_EQ(gRead, std::vector<std::string>{"drive 7 quit"});
    std::fprintf(tap, "half");
    EXPECT_EQ(gRead.size(), 1u);
    // The file beneath holds all of it, its stream flushed, though nobody flushed the tap.
    char held[64] = {};
    const ssize_t size = pread(fileno(under), held, sizeof held - 1, 0);
    EXPECT_EQ(std::string(held, size > 0 ? size_t(size) : 0u), "drive 7 quit\nhalf");
    std::fclose(tap);
    std::fclose(under);
}

TEST(LineTap, NoStreamOrReaderGivesNoTap) {
    EXPECT_EQ(host::main::OpenLineTap(nullptr, Read), nullptr);
    std::FILE* under = std::tmpfile();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(host::main::OpenLineTap(under, nullptr), nullptr);
    std::fclose(under);
}

} // namespace
