#include "platform/PagingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/os/OS.h"

namespace {

// Turns the fatal stop into an exception the test can catch.
[[noreturn]] void ThrowingPanic(const char*, int, const char* message) {
    throw std::runtime_error(message);
}

class PanicGuard {
public:
    PanicGuard() : mOld(host::os::SetPanicHandler(ThrowingPanic)) {}
    ~PanicGuard() { host::os::SetPanicHandler(mOld); }

private:
    host::os::PanicHandler mOld;
};

TEST(PagingAllocator, SameClassReusesFreedBlockLastFreedFirst) {
    PagingAllocator alloc(64 * 1024);
    void* a = alloc.malloc(100);
    void* b = alloc.malloc(100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    alloc.free(a);
    alloc.free(b);
    unsigned int unused = alloc.GetUnusedBytes();
    // 100 and 128 bytes fall in the same 128-byte class; the freed blocks come back before the
    // region grows.
    EXPECT_EQ(alloc.malloc(128), b);
    EXPECT_EQ(alloc.malloc(65), a);
    EXPECT_EQ(alloc.GetUnusedBytes(), unused);
    // Another class never takes them.
    alloc.free(a);
    void* c = alloc.malloc(16);
    EXPECT_NE(c, a);
    EXPECT_LT(alloc.GetUnusedBytes(), unused);
}

TEST(PagingAllocator, BlocksAreAlignedAndHoldTheirClassSize) {
    PagingAllocator alloc(64 * 1024);
    struct Case {
        unsigned int size, classBytes;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {1000, 1024}, {4096, 4096}, {4097, 8192}};
    for (const Case& c : cases) {
        EXPECT_EQ(PagingAllocator::ClassBytes(c.size), c.classBytes) << c.size;
        auto* p = static_cast<unsigned char*>(alloc.malloc(c.size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
        std::memset(p, 0xA5, c.classBytes); // ASan sees any overlap with the region's end
    }
}

TEST(PagingAllocator, ExhaustionStopsWithNotEnoughVM) {
    PanicGuard guard;
    PagingAllocator alloc(4096);
    // Each 1024-byte block costs 1024 + 16 bytes of the region: three fit, a fourth does not.
    for (int i = 0; i < 3; ++i) ASSERT_NE(alloc.malloc(1024), nullptr);
    try {
        alloc.malloc(1024);
        FAIL() << "no stop";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Not enough VM\n");
    }
    // A request larger than the whole region stops the same way.
    PagingAllocator small(4096);
    EXPECT_THROW(small.malloc(8192), std::runtime_error);
}

TEST(PagingAllocator, OneInstanceRegisteredInTheTable) {
    KedoAllocator* paging = GetPagingAllocator();
    ASSERT_NE(paging, nullptr);
    EXPECT_EQ(GetPagingAllocator(), paging);
    EXPECT_EQ(KedoAllocator::mArray[paging->GetIndex()], paging);
    void* p = paging->malloc(300);
    ASSERT_NE(p, nullptr);
    paging->free(p);
    EXPECT_EQ(paging->malloc(260), p);
    paging->free(p);
}

} // namespace
