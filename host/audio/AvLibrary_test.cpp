#include "host/audio/AvLibrary.h"

#include <gtest/gtest.h>

#include <thread>

namespace host::audio {
namespace {

// Loading ahead and asking at once from several threads meet in one load: every caller gets the
// same complete table, and asking again starts nothing new.
TEST(AvLibrary, LoadAheadAndConcurrentCallersShareOneTable) {
    AvLibrary::LoadAhead();
    const AvLibrary* seen[4] = {};
    std::thread callers[4];
    for (int i = 0; i < 4; ++i) callers[i] = std::thread([&seen, i] { seen[i] = AvLibrary::Get(); });
    for (std::thread& t : callers) t.join();
    AvLibrary::LoadAhead();
    const AvLibrary* table = AvLibrary::Get();
    ASSERT_NE(table, nullptr);
    for (const AvLibrary* s : seen) EXPECT_EQ(s, table);
    EXPECT_NE(table->avformat_open_input, nullptr);
    EXPECT_NE(table->swr_convert, nullptr);
    EXPECT_NE(table->sws_scale, nullptr);
}

} // namespace
} // namespace host::audio
