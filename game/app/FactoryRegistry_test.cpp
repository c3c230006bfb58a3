/*
 * Checks that the first factory filed under a CRC stays, that a full registry refuses another, and
 * that a removal leaves the rest findable.
 */
#include "game/app/FactoryRegistry.h"

#include <gtest/gtest.h>

namespace {

struct Factory {
    int id;
};

TEST(FactoryRegistry, FilesOneFactoryPerCrcAndRefusesWhenFull) {
    FactoryRegistry<Factory, 3> registry("test loader");
    Factory a{1}, b{2}, c{3}, d{4};
    EXPECT_TRUE(registry.Add(10, &a, "a"));
    EXPECT_FALSE(registry.Add(10, &b, "b")) << "a CRC already filed keeps its factory";
    EXPECT_EQ(registry.Find(10), &a);
    EXPECT_TRUE(registry.Add(20, &b, "b"));
    EXPECT_TRUE(registry.Add(30, &c, "c"));
    // CRCs 10, 20 and 30 fill the capacity of 3, so the new CRC 40 fails for want of room alone.
    EXPECT_FALSE(registry.Add(40, &d, "d")) << "full";
    EXPECT_EQ(registry.Find(40), nullptr);
    EXPECT_EQ(registry.Count(), 3);
}

TEST(FactoryRegistry, RemovingAFactoryKeepsTheOthersFindable) {
    FactoryRegistry<Factory, 4> registry("test loader");
    Factory a{1}, b{2}, c{3};
    registry.Add(1, &a, "a");
    registry.Add(2, &b, "b");
    registry.Add(3, &c, "c");
    // The last entry, c, moves into the place of a, so Find(3) must find it there.
    registry.Remove(&a);
    registry.Remove(&a); // not filed any more: nothing happens
    EXPECT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.Find(1), nullptr);
    EXPECT_EQ(registry.Find(2), &b);
    EXPECT_EQ(registry.Find(3), &c);
    EXPECT_TRUE(registry.Add(1, &a, "a")) << "the freed place is used again";
}

} // namespace
