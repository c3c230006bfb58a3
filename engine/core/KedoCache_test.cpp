#include "engine/core/KedoCache.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoUnknown.h"

namespace {

// A cached kind that counts what is built and destroyed.
class Thing : public KedoVisUnknown {
public:
    static int built;
    static int destroyed;
    explicit Thing(const char* name) : KedoVisUnknown(name) { ++built; }
    ~Thing() override { ++destroyed; }
};
int Thing::built = 0;
int Thing::destroyed = 0;

class ThingCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Thing::built = Thing::destroyed = 0; }
};

TEST_F(ThingCacheTest, UseItemTwiceBuildsOneObject) {
    KedoBaseCache<Thing> cache("ThingCache");
    Thing* a = cache.UseItem("Walker");
    Thing* b = cache.UseItem("WALKER"); // names are folded before the CRC
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Thing::built, 1);
    EXPECT_EQ(a->GetRefCount(), 3); // the cache's and the two callers'
    EXPECT_EQ(cache.GetCount(), 1);
    a->Release();
    b->Release();
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(cache.FindItem("walker"), a);
    cache.EvictItem("Walker");
    EXPECT_EQ(Thing::destroyed, 1);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.FindItem("Walker"), nullptr);
}

TEST_F(ThingCacheTest, BuiltObjectTakesVisualStorage) {
    KedoBaseCache<Thing> cache("ThingCache");
    Thing* a = cache.UseItem("Tank");
    EXPECT_EQ(a->GetAllocatorIndex(), KedoAllocator::GetVisAllocator(16, int(sizeof(Thing)))->GetIndex());
    EXPECT_EQ(a->GetNameCRC(), CalcLowerCRC("tank", 0));
    a->Release();
}

TEST_F(ThingCacheTest, AddItemKeepsTheFirst) {
    KedoBaseCache<Thing> cache("ThingCache");
    Thing* first = new Thing("a");
    Thing* second = new Thing("b");
    cache.AddItem("Name", first);
    cache.AddItem("Name", second);
    EXPECT_EQ(cache.FindItem("Name"), first);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(second->GetRefCount(), 1);
    // The CRC and the name forms reach the same entry.
    EXPECT_EQ(cache.FindItem(int(CalcStrCRC("name", 0))), first);
    second->Release();
    first->Release();
    EXPECT_EQ(Thing::destroyed, 1); // the cache still holds the first
}

TEST_F(ThingCacheTest, FindItemOfUnknownNameAddsNothing) {
    KedoBaseCache<Thing> cache("ThingCache");
    Thing* t = cache.UseItem("Known");
    EXPECT_EQ(cache.FindItem("Unknown"), nullptr);
    EXPECT_EQ(cache.FindItem("Known"), t);
    EXPECT_EQ(t->GetRefCount(), 2);
    t->Release();
}

TEST_F(ThingCacheTest, FlushDropsExactlyOneReferenceEach) {
    KedoBaseCache<Thing> cache("ThingCache");
    cache.Flush(); // nothing to do on an empty cache
    const char* names[] = {"one", "two", "three", "four"};
    Thing* held[4];
    for (int i = 0; i < 4; ++i) held[i] = cache.UseItem(names[i]);
    // Two of them lose the caller's reference, so the flush destroys them.
    held[1]->Release();
    held[3]->Release();
    cache.Flush();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(Thing::destroyed, 2);
    EXPECT_EQ(held[0]->GetRefCount(), 1);
    EXPECT_EQ(held[2]->GetRefCount(), 1);
    held[0]->Release();
    held[2]->Release();
    EXPECT_EQ(Thing::destroyed, 4);
}

TEST_F(ThingCacheTest, DestructorFlushes) {
    Thing* kept;
    {
        KedoBaseCache<Thing> cache("ThingCache");
        kept = cache.UseItem("kept");
    }
    EXPECT_EQ(kept->GetRefCount(), 1);
    kept->Release();
    EXPECT_EQ(Thing::destroyed, 1);
}

// A kind whose constructor files itself in the cache, as registries of constructors do.
class SelfFiling : public KedoVisUnknown {
public:
    static KedoBaseCache<SelfFiling>* cache;
    static int destroyed;
    explicit SelfFiling(const char* name) : KedoVisUnknown(name) { cache->AddItem(name, this); }
    ~SelfFiling() override { ++destroyed; }
};
KedoBaseCache<SelfFiling>* SelfFiling::cache = nullptr;
int SelfFiling::destroyed = 0;

TEST(KedoBaseCache, ObjectFiledByItsConstructorIsNotLeaked) {
    KedoBaseCache<SelfFiling> cache("SelfFiling");
    SelfFiling::cache = &cache;
    SelfFiling::destroyed = 0;
    SelfFiling* s = cache.UseItem("self");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cache.FindItem("self"), s);
    EXPECT_EQ(s->GetRefCount(), 2); // the cache's and the caller's, nothing else
    s->Release();
    cache.EvictItem("self");
    EXPECT_EQ(SelfFiling::destroyed, 1);
}

// A kind that is loaded through a context, on the allocation form that picks a side.
struct LoadInfo {
    int scale;
};
class Loaded : public KedoUnknown {
public:
    Loaded(const char* name, LoadInfo* info) : KedoUnknown(name), scale(info->scale) {}
    int scale;
};

TEST(KedoCache, UseItemWithContextBuildsOnTheVisualSide) {
    KedoCache<Loaded, LoadInfo> cache("Loaded");
    LoadInfo info{4};
    Loaded* a = cache.UseItem("mesh", &info);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->scale, 4);
    EXPECT_EQ(a->GetAllocatorIndex(), KedoAllocator::GetVisAllocator(16, int(sizeof(Loaded)))->GetIndex());
    LoadInfo other{9};
    EXPECT_EQ(cache.UseItem("MESH", &other), a); // a hit ignores the context
    EXPECT_EQ(a->scale, 4);
    EXPECT_EQ(a->GetRefCount(), 3);
    a->Release();
    a->Release();
}

} // namespace
