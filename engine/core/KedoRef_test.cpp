/*
 * Exercises counted object lifetime, type ids, names and allocator choice through small probe
 * classes. An object starts with one reference, and the allocator index in its header decides
 * where its memory goes when Release reaches zero. The tests therefore check three things
 * together: the count, the destructor counter and the pool's free list. Objects from local pools
 * are released before the pool leaves scope, and stack objects are never released to zero.
 */
#include "engine/core/KedoRef.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoUnknown.h"

namespace {

// These counters run on across all tests in the process, so a test takes a snapshot first and
// compares the difference rather than an absolute value.
int gDestroyed = 0;
int gConstructed = 0;

// Takes over the caller's reference on child without an AddRef and gives it up in the destructor,
// so releasing the head of a chain can destroy the whole chain. The implicit copy constructor does
// not raise gConstructed.
class Probe : public KedoUnknown {
public:
    KEDO_TYPE(Probe, KedoUnknown)
    explicit Probe(Probe* child = nullptr) : mChild(child) { ++gConstructed; }
    ~Probe() override {
        ++gDestroyed;
        if (mChild) mChild->Release();
    }
    // Owned reference, or null. Copying or assigning a probe copies this pointer without counting
    // it, so a copy must not release a child that the source still owns.
    Probe* mChild;
    char mPayload[40] = {};
};

// Adds no data, so it fits a pool whose blocks are sizeof(Probe).
class DerivedProbe : public Probe {
public:
    KEDO_TYPE(DerivedProbe, Probe)
};

class Unrelated : public KedoUnknown {
public:
    KEDO_TYPE(Unrelated, KedoUnknown)
};

class SimProbe : public KedoSimUnknown {
public:
    char mPayload[56] = {};
};

class VisProbe : public KedoVisUnknown {
public:
    char mPayload[72] = {};
};

KEDO_TYPE_DEFINE(Probe);
KEDO_TYPE_DEFINE(DerivedProbe);
KEDO_TYPE_DEFINE(Unrelated);

// The cast is unchecked, so the object must come from a pool allocator. Call it while the object
// is alive, because the index is read from its header.
KedoPoolBaseAllocator* PoolOf(const KedoRef* object) {
    return static_cast<KedoPoolBaseAllocator*>(KedoAllocator::mArray[object->GetAllocatorIndex()]);
}

} // namespace

TEST(KedoRef, NewObjectIsLiveWithOneReferenceAndItsAllocatorIndex) {
    KedoPoolBaseAllocator local(4, sizeof(Probe), false);
    Probe* fromLocal = new (&local) Probe;
    Probe* visual = new (false) Probe;
    // The new expressions can yield null, so these stop the test before the pointers are
    // dereferenced.
    ASSERT_NE(fromLocal, nullptr);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(fromLocal->GetRefCount(), 1);
    EXPECT_TRUE(fromLocal->IsLive());
    EXPECT_EQ(fromLocal->GetAllocatorIndex(), local.GetIndex());
    // The index sits from bit 24 up, the live flag in bit 23 and the count in the 23 bits below.
    // With index 5, a new object's header is 0x05800001.
    EXPECT_EQ(fromLocal->GetHeader(), (local.GetIndex() << 24) | (1u << 23) | 1u);
    EXPECT_EQ(visual->GetAllocatorIndex(), KedoAllocator::GetVisAllocator(16, sizeof(Probe))->GetIndex());
    fromLocal->Release();
    visual->Release();

    Probe onStack;
    EXPECT_EQ(onStack.GetAllocatorIndex(), 0u);
    EXPECT_EQ(onStack.GetRefCount(), 1);
}

TEST(KedoRef, EachObjectReturnsToTheAllocatorThatMadeIt) {
    KedoPoolBaseAllocator first(4, sizeof(Probe), false);
    KedoPoolBaseAllocator second(4, sizeof(Probe), false);
    Probe* a = new (&first) Probe;
    Probe* b = new (&second) Probe;
    DerivedProbe* c = new (&second) DerivedProbe;
    const int destroyed = gDestroyed;
    // Released in a different order from allocation, with b and c sharing a pool, so a match
    // cannot come from simply remembering the last allocator used.
    EXPECT_EQ(c->Release(), 0);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(b->Release(), 0);
    EXPECT_EQ(gDestroyed, destroyed + 3); // the whole destructor chain ran
    EXPECT_TRUE(first.IsOnFreeList(a));
    EXPECT_FALSE(first.IsOnFreeList(b));
    EXPECT_TRUE(second.IsOnFreeList(b));
    EXPECT_TRUE(second.IsOnFreeList(c));
    EXPECT_FALSE(second.IsOnFreeList(a));
}

TEST(KedoRef, NestedNewExpressionsEachGetTheirOwnAllocator) {
    KedoPoolBaseAllocator outer(4, sizeof(Probe), false);
    KedoPoolBaseAllocator inner(4, sizeof(Probe), false);
    Probe onStack; // constructed between the allocations: not theirs
    // Since C++17 the outer allocation comes before its constructor arguments are evaluated.
    // Memory is taken in the order outer, inner, simulation, while the constructors run in the
    // reverse order, so one remembered "latest allocator" would label the objects wrongly.
    Probe* parent = new (&outer) Probe(new (&inner) Probe(new (true) Probe));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetAllocatorIndex(), outer.GetIndex());
    EXPECT_EQ(parent->mChild->GetAllocatorIndex(), inner.GetIndex());
    EXPECT_EQ(parent->mChild->mChild->GetAllocatorIndex(),
              KedoAllocator::GetSimAllocator(16, sizeof(Probe))->GetIndex());
    // Saved now because parent's members cannot be read once it is destroyed.
    Probe* child = parent->mChild;
    parent->Release();
    EXPECT_TRUE(outer.IsOnFreeList(parent));
    EXPECT_TRUE(inner.IsOnFreeList(child));
}

TEST(KedoRef, ReleaseDestroysOnlyAtZero) {
    Probe* p = new (true) Probe;
    // Looked up before the releases, since the header is not to be read after the last one.
    KedoPoolBaseAllocator* pool = PoolOf(p);
    p->AddRef();
    p->AddRef();
    const int destroyed = gDestroyed;
    EXPECT_EQ(p->Release(), 2);
    EXPECT_EQ(gDestroyed, destroyed);
    EXPECT_FALSE(pool->IsOnFreeList(p));
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(gDestroyed, destroyed + 1);
    EXPECT_TRUE(pool->IsOnFreeList(p));
}

TEST(KedoRef, CountWrapsWithinItsBitsAndLeavesLiveFlagAndIndexAlone) {
    Probe* p = new (true) Probe;
    const uint32_t index = p->GetAllocatorIndex();
    // With the live flag cleared, a carry out of the count would set bit 23 and show up as IsLive.
    p->Kill();
    for (uint32_t i = 0; i < KedoRef::kCountMask; ++i) p->AddRef(); // 1 + 0x7FFFFF wraps to 0
    EXPECT_EQ(p->GetRefCount(), 0);
    EXPECT_FALSE(p->IsLive());
    EXPECT_EQ(p->GetAllocatorIndex(), index);
    // Brings the count from 0 back to 1, so that the Release below ends at exactly zero and frees
    // the object.
    p->AddRef();
    p->Unkill();
    EXPECT_EQ(p->Release(), 0);
}

TEST(KedoRef, CopiesGetAFreshHeaderAndAssignmentKeepsIt) {
    KedoPoolBaseAllocator pool(4, sizeof(Probe), false);
    Probe original;
    // The source now has count 3, and after Kill it is not live, so a header copied by mistake
    // would differ from a fresh one in both fields.
    original.AddRef();
    original.AddRef();
    original.Kill();
    original.SetName("Original");
    Probe* copy = new (&pool) Probe(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_TRUE(copy->IsLive());
    EXPECT_EQ(copy->GetAllocatorIndex(), pool.GetIndex());
    EXPECT_EQ(copy->GetNameCRC(), original.GetNameCRC());
    const uint32_t header = copy->GetHeader();
    *copy = original;
    EXPECT_EQ(copy->GetHeader(), header);
    copy->mChild = nullptr;
    EXPECT_EQ(copy->Release(), 0);
    EXPECT_TRUE(pool.IsOnFreeList(copy));
}

TEST(KedoRef, KillAndUnkillTouchOnlyTheLiveFlag) {
    Probe p;
    p.AddRef();
    // The index is 0 on the stack, so the header goes from 0x00800002 to 0x00000002 and back.
    p.Kill();
    EXPECT_FALSE(p.IsLive());
    EXPECT_EQ(p.GetRefCount(), 2);
    p.Unkill();
    EXPECT_TRUE(p.IsLive());
    EXPECT_EQ(p.GetRefCount(), 2);
}

TEST(KedoRef, AttachObjectCountsReferences) {
    Probe a, b;
    Probe* slot = nullptr;
    AttachObject(&slot, &a);
    EXPECT_EQ(slot, &a);
    EXPECT_EQ(a.GetRefCount(), 2);
    AttachObject(&slot, &a); // already there: nothing changes
    EXPECT_EQ(a.GetRefCount(), 2);
    AttachObject(&slot, &b);
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(b.GetRefCount(), 2);
    AttachObject(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(b.GetRefCount(), 1);
    AttachObject(&slot, nullptr);
    EXPECT_EQ(slot, nullptr);

    KedoUnknown* base = nullptr;
    AttachObject(&base, static_cast<KedoUnknown*>(&a));
    EXPECT_EQ(a.GetRefCount(), 2);
    // Empties the slot so that a is back to its single initial reference before it goes out of
    // scope.
    AttachObject(&base, nullptr);
}

TEST(KedoRef, AttachObjectKeepsANewObjectHeldOnlyByTheOldOne) {
    Probe* held = new (true) Probe;
    Probe* holder = new (true) Probe(held); // the holder owns the only reference on held
    // The slot takes over the reference made by new, so there is no AddRef here.
    Probe* slot = holder;
    const int destroyed = gDestroyed;
    // The new object must be counted before the old one is released: held goes from 1 to 2, then
    // the holder's destructor brings it back to 1. In the opposite order held would reach 0 and be
    // destroyed before it was attached.
    AttachObject(&slot, held);
    EXPECT_EQ(gDestroyed, destroyed + 1); // the holder only
    EXPECT_EQ(slot, held);
    EXPECT_TRUE(held->IsLive());
    EXPECT_EQ(held->GetRefCount(), 1);
    AttachObject(&slot, nullptr);
    EXPECT_EQ(gDestroyed, destroyed + 2);
}

TEST(KedoRef, TypeIdsAreCrcsOfLowerCasedClassNames) {
    // The length leaves out the terminating zero. As the id depends on the spelling, renaming a
    // class changes its id.
    EXPECT_EQ(KedoRef::rtti, CalcCRC("kedoref", 7, 0));
    EXPECT_EQ(KedoUnknown::rtti, CalcCRC("kedounknown", 11, 0));
    EXPECT_EQ(DerivedProbe::rtti, CalcCRC("derivedprobe", 12, 0));
    DerivedProbe derived;
    EXPECT_EQ(derived.GetTypeID(), DerivedProbe::rtti);
    Probe plain;
    EXPECT_EQ(plain.GetTypeID(), Probe::rtti);
    KedoRef ref;
    EXPECT_EQ(ref.GetTypeID(), KedoRef::rtti);
}

TEST(KedoRef, IsTypeIdWalksTheBaseChain) {
    DerivedProbe derived;
    Probe plain;
    Unrelated other;
    KedoSimUnknown sim;
    for (unsigned int id : {DerivedProbe::rtti, Probe::rtti, KedoUnknown::rtti, KedoRef::rtti})
        EXPECT_TRUE(derived.IsTypeID(id)) << id;
    EXPECT_FALSE(plain.IsTypeID(DerivedProbe::rtti));
    EXPECT_FALSE(plain.IsTypeID(Unrelated::rtti));
    EXPECT_FALSE(other.IsTypeID(Probe::rtti));
    EXPECT_TRUE(other.IsTypeID(KedoRef::rtti));
    EXPECT_EQ(sim.GetTypeID(), KedoUnknown::rtti); // no id of its own
    EXPECT_TRUE(sim.IsTypeID(KedoRef::rtti));

    KedoUnknown* asBase = &derived;
    EXPECT_EQ(KedoCast<Probe>(asBase), &derived);
    EXPECT_EQ(KedoCast<DerivedProbe>(asBase), &derived);
    // A cast succeeds only if the target's id is on the object's own base chain, so a sibling
    // class, a more derived class and a null pointer all give null.
    EXPECT_EQ(KedoCast<Probe>(static_cast<KedoUnknown*>(&other)), nullptr);
    EXPECT_EQ(KedoCast<DerivedProbe>(static_cast<KedoUnknown*>(&plain)), nullptr);
    EXPECT_EQ(KedoCast<Probe>(static_cast<KedoUnknown*>(nullptr)), nullptr);
    const KedoUnknown* constBase = &derived;
    EXPECT_EQ(KedoCast<Probe>(constBase), &derived);
}

TEST(KedoRef, TypeNameIsAlwaysUnknown) {
    KedoRef ref;
    KedoUnknown unknown;
    DerivedProbe derived;
    for (const KedoRef* r : {static_cast<const KedoRef*>(&ref), static_cast<const KedoRef*>(&unknown),
                             static_cast<const KedoRef*>(&derived)})
        EXPECT_STREQ(r->GetTypeName(), "<Unknown>");
}

TEST(KedoRef, PlainNewYieldsNullAndConstructsNothing) {
    const int constructed = gConstructed;
    // C++ skips the constructor when a non-throwing operator new returns null, which is why the
    // counter stays put. A Probe needs an allocator or a side given to new.
    Probe* p = new Probe;
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(gConstructed, constructed);
}

TEST(KedoUnknown, NamesAreKeptAsCaseFoldedCrcs) {
    KedoUnknown unnamed;
    EXPECT_EQ(unnamed.GetNameCRC(), 0u);
    KedoUnknown tank("Tank");
    EXPECT_EQ(tank.GetNameCRC(), CalcCRC("tank", 4, 0));
    // The text keeps its case although the CRC is folded, so equal name CRCs do not mean identical
    // strings.
    EXPECT_STREQ(tank.GetName(), "Tank");
    KedoUnknown lower;
    lower.SetName("tank");
    EXPECT_EQ(lower.GetNameCRC(), tank.GetNameCRC());
    lower.SetName(nullptr);
    EXPECT_EQ(lower.GetNameCRC(), 0u);
    EXPECT_EQ(tank.CreateClone(true), nullptr);
    EXPECT_EQ(tank.CreateClone(false), nullptr);
}

TEST(KedoUnknown, SimulationAndVisualObjectsTakeTheirPools) {
    SimProbe* sim = new (false) SimProbe; // the side asked for does not matter
    // Unlike Probe, these classes accept plain new, because their base already settles the side.
    SimProbe* simPlain = new SimProbe;
    VisProbe* vis = new VisProbe;
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(simPlain, nullptr);
    ASSERT_NE(vis, nullptr);
    KedoAllocator* simPool = KedoAllocator::GetSimAllocator(16, sizeof(SimProbe));
    EXPECT_EQ(sim->GetAllocatorIndex(), simPool->GetIndex());
    EXPECT_EQ(simPlain->GetAllocatorIndex(), simPool->GetIndex());
    EXPECT_EQ(vis->GetAllocatorIndex(), KedoAllocator::GetVisAllocator(16, sizeof(VisProbe))->GetIndex());
    EXPECT_EQ(sim->Release(), 0);
    EXPECT_TRUE(static_cast<KedoPoolBaseAllocator*>(simPool)->IsOnFreeList(sim));
    simPlain->Release();
    vis->Release();
}
