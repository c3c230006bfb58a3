/*
 * Checks the rounding, nesting and limits of the scratch stack through its byte counts. The area
 * is shared by the whole process, so the tests compare against a reading taken at their start.
 * Overflow is observed by swapping in a panic handler that throws, while a wrong release order is
 * observed as the death of a child process.
 */
#include "engine/core/KedoStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "host/os/OS.h"

namespace {

[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    throw std::runtime_error(message);
}

TEST(KedoStack, BlocksRoundUpToSixteenAndReturnTheTop) {
    int before = InternalStack::GetUsedBytes();
    {
        KedoStack<char> a(10);
        EXPECT_EQ(InternalStack::GetUsedBytes(), before + 16);
        {
            KedoStack<char> b(20);
            // 20 bytes round to 32, on top of the 16 already taken by a.
            EXPECT_EQ(InternalStack::GetUsedBytes(), before + 48);
            EXPECT_EQ(b.Get(), a.Get() + 16);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Get()) % 16, 0u);
        }
        EXPECT_EQ(InternalStack::GetUsedBytes(), before + 16);
    }
    EXPECT_EQ(InternalStack::GetUsedBytes(), before);
}

TEST(KedoStack, TypedBlockHoldsItsElements) {
    int before = InternalStack::GetUsedBytes();
    KedoStack<int32_t> s(5); // 20 bytes, rounded to 32
    EXPECT_EQ(InternalStack::GetUsedBytes(), before + 32);
    for (int i = 0; i < 5; ++i) s[i] = i * i;
    EXPECT_EQ(s.Get()[4], 16);
}

TEST(KedoStack, WholeAreaFitsAndOneByteMoreStops) {
    int room = InternalStack::GetFreeBytes();
    {
        KedoStack<char> all(room);
        EXPECT_EQ(InternalStack::GetFreeBytes(), 0);
    }
    host::os::PanicHandler old = host::os::SetPanicHandler(ThrowingPanic);
    // The constructor panics before it adds a record or moves the top, so the throw leaves the
    // free count at room.
    EXPECT_THROW(KedoStack<char> tooBig(room + 1), std::runtime_error);
    host::os::SetPanicHandler(old);
    EXPECT_EQ(InternalStack::GetFreeBytes(), room);
}

// Destructors are noexcept by default, so a throwing handler could not be caught here as it is for
// overflow.
TEST(KedoStackDeathTest, ReleaseOutOfOrderStops) {
    EXPECT_DEATH(
        {
            auto* first = new InternalStack::StackPool(16);
            auto* second = new InternalStack::StackPool(16);
            delete first;
            delete second;
        },
        "out of order");
}

} // namespace
