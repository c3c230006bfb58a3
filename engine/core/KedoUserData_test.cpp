/*
 * Checks how a KedoUserDataList attaches, finds, drops and purges records, and how a single
 * KedoUserData identifies and clones itself. Reference counts run through the list tests: a record
 * starts with the one reference its test holds, attaching adds the list's, and replacement,
 * removal, purge or the list's destructor gives that one back. Because the test still holds its
 * own reference, it can read the live flag and count of a record the list has dropped, and it must
 * release that record at the end.
 */
#include "engine/core/KedoUserData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned int kStatus = 0xFBCD164A;
constexpr unsigned int kOther = 0x088FC317;

// The caller owns the first reference and ends with Release, whether or not the record was ever
// attached.
KedoUserData* Make(unsigned int id) {
    return new (true) KedoUserData(nullptr, id);
}

// Collects the records in list order, so comparisons also check the order. The pointers are
// borrowed: no reference is added.
std::vector<KedoUserData*> Records(const KedoUserDataList& list) {
    std::vector<KedoUserData*> out;
    for (auto* n = list.GetFirst(); n; n = n->GetNext()) out.push_back(n->GetValue());
    return out;
}

TEST(KedoUserDataList, AttachingSameIdReplacesAndKillsTheOld) {
    KedoUserDataList list;
    KedoUserData* old = Make(kStatus);
    KedoUserData* other = Make(kOther);
    KedoUserData* fresh = Make(kStatus);
    list.AttachData(old);
    list.AttachData(other);
    EXPECT_EQ(old->GetRefCount(), 2);
    list.AttachData(fresh);
    // The replacement goes to the end instead of taking the old record's place: old, other becomes
    // other, fresh.
    EXPECT_EQ(Records(list), (std::vector<KedoUserData*>{other, fresh}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindUserData(kStatus), fresh);
    EXPECT_FALSE(old->IsLive());
    EXPECT_EQ(old->GetRefCount(), 1);
    EXPECT_EQ(fresh->GetRefCount(), 2);
    old->Release();
    other->Release();
    fresh->Release();
}

TEST(KedoUserDataList, AttachNullDoesNothing) {
    KedoUserDataList list;
    list.AttachData(nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(KedoUserDataList, RemoveAndFind) {
    KedoUserDataList list;
    KedoUserData* a = Make(kStatus);
    list.AttachData(a);
    list.RemoveUserData(kOther); // not present: nothing changes
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_TRUE(a->IsLive());

    list.RemoveUserData(kStatus);
    EXPECT_EQ(list.FindUserData(kStatus), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_FALSE(a->IsLive());
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
}

TEST(KedoUserDataList, PurgeReapsOnlyKilledRecords) {
    KedoUserDataList list;
    KedoUserData* r[3] = {Make(1), Make(2), Make(3)};
    for (KedoUserData* d : r) list.AttachData(d);
    list.Purge();
    EXPECT_EQ(list.GetCount(), 3);

    // Kill only clears the live flag; the list's reference stays until Purge finds the record,
    // which is why the count falls to 1 after that call.
    r[1]->Kill();
    list.Purge();
    EXPECT_EQ(Records(list), (std::vector<KedoUserData*>{r[0], r[2]}));
    EXPECT_EQ(r[1]->GetRefCount(), 1);
    EXPECT_EQ(r[0]->GetRefCount(), 2);
    for (KedoUserData* d : r) d->Release();
}

TEST(KedoUserDataList, DestructorKillsAndReleasesEveryRecord) {
    KedoUserData* held = Make(kStatus);
    {
        KedoUserDataList list;
        list.AttachData(held);
    }
    EXPECT_FALSE(held->IsLive());
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();
}

// Look-ups answer from a copy of the list kept beside it: after every kind of change, and for lists
// short and long, every id must find exactly what a walk of the list finds.
TEST(KedoUserDataList, LookUpsFollowEveryChange) {
    // Size 1 also covers the emptied list: the replacement for id 100 is the only record, and the
    // removal of id 100 + 1 - 1 then takes it out.
    for (int size : {1, 5, 6, 7, 12}) {
        SCOPED_TRACE(size);
        KedoUserDataList list;
        std::vector<KedoUserData*> made;
        for (int i = 0; i < size; ++i) {
            made.push_back(Make(100 + i));
            list.AttachData(made.back());
        }
        const auto check = [&] {
            // The range reaches one id past either end of those attached, so misses are compared
            // too: for size 5 it runs from 99 to 105.
            for (int id = 99; id <= 100 + size; ++id) {
                KedoUserData* walked = nullptr;
                for (KedoUserData* d : Records(list))
                    if (d->GetID() == unsigned(id)) walked = d;
                EXPECT_EQ(list.FindUserData(id), walked) << id;
            }
        };
        check();
        KedoUserData* replacement = Make(100);
        list.AttachData(replacement);
        made.push_back(replacement);
        check();
        list.RemoveUserData(100 + size - 1);
        check();
        // made[1] has to be the attached record with id 101. With size 1 it would be the
        // replacement, and with size 2 the record just removed as the last id.
        if (size > 2) {
            made[1]->Kill();
            list.Purge();
            EXPECT_EQ(list.FindUserData(101), nullptr);
        }
        check();
        // Gives back the test's references, including those to records already replaced, removed
        // or purged. Records still attached live on until the list goes out of scope.
        for (KedoUserData* d : made) d->Release();
    }
}

TEST(KedoUserData, PlainRecordHooks) {
    KedoUserData* d = Make(kStatus);
    char buffer[8];
    // Both hooks hand back the pointer they were given, so a plain record takes up no room in the
    // stream; the buffer's contents are never compared.
    EXPECT_EQ(d->Save(buffer), buffer);
    EXPECT_EQ(d->Load(buffer), buffer);
    EXPECT_EQ(d->CreateClone(static_cast<KedoObject*>(nullptr)), nullptr);
    EXPECT_TRUE(d->IsTypeID(KedoUserData::rtti));
    EXPECT_TRUE(d->IsTypeID(KedoUnknown::rtti));
    EXPECT_TRUE(d->IsTypeID(KedoRef::rtti));
    EXPECT_EQ(KedoUserData::rtti, CalcLowerCRC("KedoUserData", 0));
    EXPECT_STREQ(d->GetTypeName(), "<Unknown>");
    d->Release();
}

// A clone keeps the id but takes the owner it is given, and the flag picks which allocator it
// comes from.
TEST(KedoUserData, CloneForOwnerOnChosenSide) {
    KedoUserData* d = Make(kStatus);
    auto* owner = reinterpret_cast<KedoObject*>(d); // any address stands for the new owner
    for (bool sim : {true, false}) {
        KedoUserData* c = d->CreateClone(owner, sim);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetID(), kStatus);
        EXPECT_EQ(c->GetOwner(), owner);
        // The expected allocator is looked up with the object's own size and an alignment of 16,
        // then matched by the index stored in the clone.
        KedoAllocator* side = sim ? KedoAllocator::GetSimAllocator(16, int(sizeof(KedoUserData)))
                                  : KedoAllocator::GetVisAllocator(16, int(sizeof(KedoUserData)));
        EXPECT_EQ(c->GetAllocatorIndex(), side->GetIndex());
        c->Release();
    }
    d->Release();
}

} // namespace
