/*
 * Records three values, the first two during prediction, and checks which of them reach the
 * stream.
 */
#include "game/app/KedoPredict.h"

#include "engine/core/KedoJournal.h"
#include "engine/core/KedoJournalTestStream.h"

#include <gtest/gtest.h>

namespace {

TEST(KedoPredict, InstalledFlagHoldsBackCheckedValues) {
    InstallKedoPredict();
    std::vector<uint8_t> bytes;
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, 3);
    KedoPredict::inProgress = true;
    KedoValue::Record(1, KedoValue::kTurn);
    // An unchecked value is streamed even during prediction, so 2 arrives while 1 is held back.
    KedoValue::Record(2, KedoValue::kUnchecked);
    KedoPredict::inProgress = false;
    KedoValue::Record(3, KedoValue::kTurn);
    CloseRecording();
    // The recorder's pointer is shared state, so it is cleared for later tests.
    KedoValue::SetPredictionFlag(nullptr);
    EXPECT_EQ(bytes, BigEndian({2, 3}));
}

} // namespace
