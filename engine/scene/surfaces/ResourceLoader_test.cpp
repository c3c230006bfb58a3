/*
 * Checks lookup by extension with a small local row type, then that the real surface registry is
 * empty after start-up.
 */
#include "engine/scene/surfaces/ResourceLoader.h"

#include <gtest/gtest.h>

#include "engine/core/KedoCRC.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

struct Row {
    const char* extension;
    int id;
};

TEST(ResourceLoader, KeysRowsByTheLowerCasedExtensionAndKeepsTheFirst) {
    // Case folding gives .abc and .ABC one key, so the third row is dropped and id 1 stays.
    const Row rows[] = {{".abc", 1}, {".XYZ", 2}, {".ABC", 3}};
    ResourceLoader<Row> registry;
    registry.SetDefualtFormats(rows, 3);
    EXPECT_EQ(registry.GetCount(), 2);
    registry.SetDefualtFormats(rows, 3); // a second fill inserts nothing
    EXPECT_EQ(registry.GetCount(), 2);

    ASSERT_NE(registry.FindLoader(".Abc"), nullptr);
    EXPECT_EQ(registry.FindLoader(".Abc")->id, 1);
    EXPECT_EQ(registry.FindLoader(".xyz")->id, 2);
    EXPECT_EQ(registry.FindLoader("abc"), nullptr) << "the dot is part of the key";
    EXPECT_NE(registry.Find(CalcLowerCRC(".xyz", 0)), nullptr);

    // The key comes from the last dot on: .XYZ matches here, while a.xyz.bak is looked up as .bak.
    EXPECT_EQ(registry.FindLoaderFor("a.b.XYZ")->id, 2);
    EXPECT_EQ(registry.FindLoaderFor("noext"), nullptr);
    EXPECT_EQ(registry.FindLoaderFor("a.xyz.bak"), nullptr);
    EXPECT_EQ(registry.FindLoaderFor(nullptr), nullptr);
}

TEST(ResourceLoader, SurfaceRegistryStartsWithoutFormats) {
    // The scene reads no texture format of its own: the renderer registers its reader at start-up.
    InternalSurface::Startup();
    // The registry is shared by the whole process, so a loader registered earlier in the run would
    // change this count.
    EXPECT_EQ(InternalSurface::SurfaceLoader().GetCount(), 0);
}

} // namespace
