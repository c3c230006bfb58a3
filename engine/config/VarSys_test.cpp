/*
 * Exercises the tree of named variables: creation and lookup by dotted path, value limits,
 * handlers called on changes, deletion and cloning. The fixture starts the system before each test
 * and stops it afterwards, and the handler Record appends the ids it receives to a static list
 * that the tests compare. Pointers returned by the create and find calls are borrowed from the
 * tree, so a test that outlives an item's place there takes its own reference. The last test runs
 * without the fixture, to see the calls answer while the system is stopped.
 */
#include "engine/config/VarSys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"

namespace {

// A running variable system over an empty disc, so no "localize.cfg" is read.
class VarSysTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        Mount();
        VarSys::Init();
        // The list is static and outlives each test, so ids left by the previous one are dropped
        // here.
        calls.clear();
    }
    void TearDown() override {
        // Stopping mirrors starting: the variables go first, then the disc they were started over.
        VarSys::Done();
        DiscTest::TearDown();
    }

    // Handlers are plain function pointers without a context argument, so both this function and
    // the list it fills have to be static.
    static void Record(unsigned int id) { calls.push_back(id); }
    // Does nothing; it gives the tests a second handler address, so that replacing one with
    // another can be seen.
    static void Other(unsigned int) {}

    static std::vector<unsigned int> calls;
};

std::vector<unsigned int> VarSysTest::calls;

TEST_F(VarSysTest, CreatesScopesOnTheWayAndFindsInAnyCase) {
    VarSys::VarItemInteger* c = VarSys::CreateInteger("a.b.c", 5, 0, 0, 10);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetInteger(), 5);
    // The id is the CRC of the whole path, dots included, while the name keeps only the last part.
    EXPECT_EQ(c->GetId(), CalcLowerCRC("a.b.c", 0));
    EXPECT_STREQ(c->GetName(), "c");

    VarSys::VarItem* a = VarSys::FindVarItem("a", false);
    VarSys::VarItem* b = VarSys::FindVarItem("A.b", false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetType(), VarSys::kScope);
    EXPECT_EQ(b->GetType(), VarSys::kScope);
    EXPECT_EQ(a->GetId(), 0u); // scopes made on the way carry no id
    EXPECT_EQ(b->GetParent(), a);
    // Top-level items hang under the root scope, so their parent is gScope and not null.
    EXPECT_EQ(a->GetParent(), VarSys::gScope);

    for (const char* path : {"a.b.c", "A.B.C", "a.B.c"})
        EXPECT_EQ(VarSys::FindVarItem(path, false), c) << path;
    // Each path fails in its own way: "a.c" leaves out a level, "b" is not at the root, "a.b.c.d"
    // runs through an integer, and the empty part in "a..b.c" matches nothing.
    for (const char* path : {"a.b.d", "a.c", "b", "", "a.b.c.d", "a..b.c"})
        EXPECT_EQ(VarSys::FindVarItem(path, false), nullptr) << path;
    EXPECT_EQ(VarSys::FindVarItem(nullptr, false), nullptr);
    EXPECT_EQ(VarSys::FindVarItem("a.b.c", true), nullptr); // not a localised text
}

TEST_F(VarSysTest, EveryKindKeepsItsValueAndType) {
    VarSys::VarItemInteger* i = VarSys::CreateInteger("k.int", -7, 0, -10, 10);
    VarSys::VarItemFloat* f = VarSys::CreateFloat("k.float", 2.5f, 0, 0.0f, 3.0f);
    VarSys::VarItemString* s = VarSys::CreateString("k.string", "Text", 0);
    VarSys::VarItemCmd* cmd = VarSys::CreateCmd("k.cmd", 0);
    ASSERT_TRUE(i && f && s && cmd);
    EXPECT_EQ(i->GetType(), VarSys::kInteger);
    EXPECT_EQ(f->GetType(), VarSys::kFloat);
    EXPECT_EQ(s->GetType(), VarSys::kString);
    EXPECT_EQ(cmd->GetType(), VarSys::kCmd);
    EXPECT_EQ(i->GetMinimum(), -10);
    EXPECT_EQ(i->GetMaximum(), 10);
    EXPECT_EQ(f->GetFloat(), 2.5f);
    EXPECT_STREQ(s->GetString(), "Text");
    // The string's CRC ignores case: "Text" and "text" give the same value.
    EXPECT_EQ(s->GetString().GetCRC(), CalcLowerCRC("text", 0));
    EXPECT_EQ(cmd->GetFlags(), VarSys::kCallBack); // commands always trigger

    // Values are stored as given; the limits apply to later changes.
    VarSys::VarItemInteger* wide = VarSys::CreateInteger("k.wide", 50, 0, 0, 10);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetInteger(), 50);

    // Children are listed in creation order.
    std::vector<std::string> names;
    for (VarSys::VarItem* item = VarSys::FindVarItem("k", false)->GetChild(); item; item = item->GetSibling())
        names.push_back(item->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"int", "float", "string", "cmd", "wide"}));

    // Type tests go through the type ids.
    EXPECT_NE(KedoCast<VarSys::VarItemInteger>(static_cast<VarSys::VarItem*>(i)), nullptr);
    EXPECT_EQ(KedoCast<VarSys::VarItemFloat>(static_cast<VarSys::VarItem*>(i)), nullptr);
    EXPECT_NE(KedoCast<VarSys::VarItem>(static_cast<KedoBaseNode*>(f)), nullptr);
}

TEST_F(VarSysTest, SettersClampAndTrigger) {
    // Registered before the items are made, because an item takes its scope's flags at creation,
    // and triggering an item without kCallBack calls nothing.
    VarSys::RegisterHandler("v", Record, VarSys::kCallBack);
    VarSys::VarItemInteger* i = VarSys::CreateInteger("v.i", 0, 0, -5, 5);
    VarSys::VarItemFloat* f = VarSys::CreateFloat("v.f", 0.0f, 0, -1.0f, 1.0f);
    VarSys::VarItemString* s = VarSys::CreateString("v.s", "", 0);
    ASSERT_TRUE(i && f && s);

    struct IntCase {
        int set;
        int stored;
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // It checks that the lower limit holds even at the end of the range.
    for (IntCase c : {IntCase{3, 3}, IntCase{6, 5}, IntCase{-2147483647 - 1, -5}, IntCase{5, 5}}) {
        i->SetInteger(c.set);
        EXPECT_EQ(i->GetInteger(), c.stored) << c.set;
    }
    struct FloatCase {
        float set;
        float stored;
    };
    for (FloatCase c : {FloatCase{0.5f, 0.5f}, FloatCase{2.0f, 1.0f}, FloatCase{-1.5f, -1.0f}}) {
        f->SetFloat(c.set);
        EXPECT_EQ(f->GetFloat(), c.stored) << c.set;
    }
    s->SetString("new");
    EXPECT_STREQ(s->GetString(), "new");

    const unsigned int iid = CalcLowerCRC("v.i", 0), fid = CalcLowerCRC("v.f", 0),
                       sid = CalcLowerCRC("v.s", 0);
    // One call for each set, in order: four integers, three floats and a string. A clamped set,
    // such as 6 stored as 5, still calls once, and creating the items called nothing.
    EXPECT_EQ(calls, (std::vector<unsigned int>{iid, iid, iid, iid, fid, fid, fid, sid}));
}

TEST_F(VarSysTest, BinaryGrowsOnlyWhenNeeded) {
    VarSys::RegisterHandler("bin", Record, 0);
    // The scope above has no flags, so it is the 1 given to the item itself that lets its setter
    // reach the handler.
    VarSys::VarItemBinary* b = new (false) VarSys::VarItemBinary("data", CalcLowerCRC("bin.data", 0), 1);
    b->Attach(VarSys::FindVarItem("bin", false));
    // The scope holds its own reference once the item is attached, so dropping the creator's
    // leaves b valid for as long as it stays in the tree.
    b->Release();

    const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
    b->SetBinary(6, six);
    EXPECT_EQ(b->GetSize(), 6u);
    EXPECT_EQ(b->GetCapacity(), 6u);
    const unsigned char* buffer = b->GetData();
    // Two bytes fit the six already there: the size drops to 2, while capacity and buffer address
    // stay. The source starts at the fifth byte, so the first one stored is 5.
    b->SetBinary(2, six + 4);
    EXPECT_EQ(b->GetSize(), 2u);
    EXPECT_EQ(b->GetCapacity(), 6u);
    EXPECT_EQ(b->GetData(), buffer);
    EXPECT_EQ(b->GetData()[0], 5);
    // An empty value may come with a null source, and it counts as a change: it makes the third
    // call.
    b->SetBinary(0, nullptr);
    EXPECT_EQ(b->GetSize(), 0u);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], CalcLowerCRC("bin.data", 0));
}

TEST_F(VarSysTest, HandlerReceivesTheItemsId) {
    VarSys::RegisterHandler("a", Record, VarSys::kCallBack);
    VarSys::VarItemInteger* x = VarSys::CreateInteger("a.x", 0, 0, 0, 1);
    VarSys::VarItemCmd* go = VarSys::CreateCmd("a.go", 0);
    ASSERT_TRUE(x && go);
    EXPECT_TRUE(x->GetFlags() & VarSys::kCallBack); // taken from the scope
    x->TriggerCallBack();
    go->TriggerCallBack();
    EXPECT_EQ(calls, (std::vector<unsigned int>{CalcLowerCRC("a.x", 0), CalcLowerCRC("a.go", 0)}));

    // Without the flag nothing is called; nor without a handler.
    VarSys::RegisterHandler("quiet", Record, 0);
    VarSys::VarItemInteger* q = VarSys::CreateInteger("quiet.q", 0, 0, 0, 1);
    VarSys::VarItemCmd* orphan = VarSys::CreateCmd("nohandler.cmd", 0);
    ASSERT_TRUE(q && orphan);
    // The two ids from above are still in the list and would hide a wrong call below.
    calls.clear();
    q->TriggerCallBack();
    orphan->TriggerCallBack();
    EXPECT_TRUE(calls.empty());

    // A command at the root has no scope handler either.
    VarSys::VarItemCmd* top = VarSys::CreateCmd("top", 0);
    ASSERT_NE(top, nullptr);
    top->TriggerCallBack();
    EXPECT_TRUE(calls.empty());
}

TEST_F(VarSysTest, ItemsTakeTheirScopesFlags) {
    VarSys::RegisterHandler("s", Other, 4);
    VarSys::VarItemInteger* v = VarSys::CreateInteger("s.v", 0, 8, 0, 1);
    ASSERT_NE(v, nullptr);
    // The scope's 4 and the item's own 8 are combined to 12.
    EXPECT_EQ(v->GetFlags(), 12u);

    // A scope made by RegisterHandler takes only the flags given, and the path's CRC as its id.
    VarSys::RegisterHandler("s.inner", Other, 0);
    VarSys::VarItem* inner = VarSys::FindVarItem("s.inner", false);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetFlags(), 0u);
    // An explicitly registered scope carries an id, unlike one made on the way to an item, whose
    // id is 0.
    EXPECT_EQ(inner->GetId(), CalcLowerCRC("s.inner", 0));

    // Registering again replaces the handler and ORs the flags in.
    VarSys::RegisterHandler("s", Record, 1);
    VarSys::VarScope* s = KedoCast<VarSys::VarScope>(VarSys::FindVarItem("S", false));
    ASSERT_NE(s, nullptr);
    // The earlier 4 and the new 1 give 5: registering again adds flags and clears none.
    EXPECT_EQ(s->GetFlags(), 5u);
    EXPECT_EQ(s->GetHandler(), &Record);
}

TEST_F(VarSysTest, LookupThroughAnItemThatIsNotAScope) {
    ASSERT_NE(VarSys::CreateInteger("a", 1, 0, 0, 1), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VarSys::FindVarItem("a.b", false), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to find 'a.b' since 'a' is not a scope"),
              std::string::npos);
}

TEST_F(VarSysTest, CreateOverAnExistingItem) {
    VarSys::VarItemInteger* n = VarSys::CreateInteger("e.n", 3, 0, 0, 9);
    VarSys::VarItemCmd* cmd = VarSys::CreateCmd("e.cmd", 0);
    ASSERT_TRUE(n && cmd);

    // The same kind: the item already there, unchanged.
    testing::internal::CaptureStderr();
    // Every argument differs from the first call's, so an overwritten value, flag or limit would
    // show below. The path differs only in case, and the message repeats it as the caller wrote
    // it.
    EXPECT_EQ(VarSys::CreateInteger("E.N", 7, 2, -1, 1), n);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("Unable to create 'E.N' since item 'N' already exists"),
        std::string::npos);
    EXPECT_EQ(n->GetInteger(), 3);
    EXPECT_EQ(n->GetFlags(), 0u);
    EXPECT_EQ(n->GetMinimum(), 0);
    EXPECT_EQ(n->GetMaximum(), 9);
    EXPECT_EQ(VarSys::CreateCmd("e.cmd", 0), cmd);

    // Another kind, or a path through an item that is not a scope: null.
    testing::internal::CaptureStderr();
    EXPECT_EQ(VarSys::CreateFloat("e.n", 1.0f, 0, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(VarSys::CreateString("e.cmd", "x", 0), nullptr);
    EXPECT_EQ(VarSys::CreateInteger("e", 0, 0, 0, 1), nullptr); // a scope
    // The walk stops at the integer "n", so the "deeper" scope is not made either.
    EXPECT_EQ(VarSys::CreateCmd("e.n.deeper.cmd", 0), nullptr);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Unable to create 'e.n.deeper.cmd' since 'n' is not a scope"), std::string::npos);
    // Nothing was made under the integer.
    EXPECT_EQ(n->GetChild(), nullptr);
}

TEST_F(VarSysTest, RegisterHandlerOnAnItemThatIsNotAScope) {
    VarSys::VarItemInteger* n = VarSys::CreateInteger("h.n", 3, 0, 0, 9);
    ASSERT_NE(n, nullptr);
    testing::internal::CaptureStderr();
    // The first path ends at the integer and the second runs through it. They fail at different
    // points, so each has its own message.
    VarSys::RegisterHandler("h.n", Record, 1);
    VarSys::RegisterHandler("h.n.below", Record, 1);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("Attempt to register handler with an item that wasn't a scope"),
              std::string::npos);
    EXPECT_NE(messages.find("Unable to create 'h.n.below' since 'n' is not a scope"), std::string::npos);
    EXPECT_EQ(n->GetFlags(), 0u);
    EXPECT_EQ(n->GetChild(), nullptr);
}

TEST_F(VarSysTest, DeleteItemRemovesTheSubtree) {
    ASSERT_NE(VarSys::CreateInteger("d.one.x", 1, 0, 0, 1), nullptr);
    ASSERT_NE(VarSys::CreateInteger("d.two", 2, 0, 0, 9), nullptr);
    VarSys::VarItemInteger* held = VarSys::CreateInteger("d.one.held", 4, 0, 0, 9);
    ASSERT_NE(held, nullptr);
    // This reference keeps the item alive past DeleteItem. Without it the reads through held
    // further down would touch freed memory.
    held->AddRef();

    EXPECT_TRUE(VarSys::DeleteItem("D.One"));
    EXPECT_EQ(VarSys::FindVarItem("d.one", false), nullptr);
    EXPECT_EQ(VarSys::FindVarItem("d.one.x", false), nullptr);
    EXPECT_NE(VarSys::FindVarItem("d.two", false), nullptr);
    EXPECT_FALSE(VarSys::DeleteItem("d.one"));
    EXPECT_FALSE(VarSys::DeleteItem("nowhere.at.all"));

    // An item held elsewhere survives, detached and still readable.
    EXPECT_EQ(held->GetParent(), nullptr);
    // Deleting takes the item out of its scope but leaves its value alone.
    EXPECT_EQ(held->GetInteger(), 4);
    held->TriggerCallBack(); // no scope any more: nothing to call
    // Gives back the reference taken above, which by now is the last one; held must not be used
    // after this.
    held->Release();

    // The path can be made again.
    EXPECT_NE(VarSys::CreateInteger("d.one.x", 1, 0, 0, 1), nullptr);
}

// A kept item stays good while the tree's count stands: every change that could make a path name
// another item, or none, moves it; reading and setting values do not.
TEST_F(VarSysTest, TheTreeCountMovesWithEveryChangeOfShape) {
    ASSERT_NE(VarSys::CreateInteger("v.kept", 1, 0, 0, 9), nullptr);
    struct Step {
        const char* what;
        void (*change)();
        bool moves;
    };
    // The order matters. The "set" step uses the found item without a null check, so it has to
    // come before "delete" removes it. "start" comes last so that the fixture's TearDown finds a
    // running system.
    const Step steps[] = {
        {"find", [] { VarSys::FindVarItem("v.kept"); }, false},
        {"set", [] { static_cast<VarSys::VarItemInteger*>(VarSys::FindVarItem("v.kept"))->SetInteger(3); },
         false},
        {"make", [] { VarSys::CreateInteger("v.other", 1, 0, 0, 9); }, true},
        {"make a float", [] { VarSys::CreateFloat("w.f", 1.0f, 0, 0.0f, 1.0f); }, true},
        {"make a string", [] { VarSys::CreateString("w.s", "x", 0); }, true},
        {"make a command", [] { VarSys::CreateCmd("w.c", 0); }, true},
        {"handler's scope", [] { VarSys::RegisterHandler("h.scope", Other, 0); }, true},
        {"delete", [] { VarSys::DeleteItem("v.kept"); }, true},
        {"shut down", [] { VarSys::Done(); }, true},
        {"start", [] { VarSys::Init(); }, true},
    };
    for (const Step& step : steps) {
        const unsigned int before = VarSys::GetTreeVersion();
        step.change();
        // Only whether the count moved is compared, not by how much: making "w.f" adds the scope
        // "w" as well as the float.
        EXPECT_EQ(VarSys::GetTreeVersion() != before, step.moves) << step.what;
    }
}

TEST_F(VarSysTest, HandlerMayDeleteTheTriggeredItem) {
    VarSys::RegisterHandler(
        "gone", [](unsigned int) { VarSys::DeleteItem("gone.cmd"); }, 0);
    VarSys::VarItemCmd* cmd = VarSys::CreateCmd("gone.cmd", 0);
    ASSERT_NE(cmd, nullptr);
    // The handler drops the tree's reference while the trigger is still running, so
    // TriggerCallBack must not depend on the tree to keep its item alive. Afterwards cmd may point
    // at a destroyed item, so the check below goes by path.
    cmd->TriggerCallBack();
    EXPECT_EQ(VarSys::FindVarItem("gone.cmd", false), nullptr);
}

TEST_F(VarSysTest, CloneCopiesValues) {
    ASSERT_NE(VarSys::CreateInteger("c.i", 9, 0, 0, 10), nullptr);
    ASSERT_NE(VarSys::CreateString("c.s", "text", 0), nullptr);
    VarSys::VarItemBinary* b = new (false) VarSys::VarItemBinary("b", 0, 0);
    const unsigned char bytes[3] = {7, 8, 9};
    // The bytes are set before the item is attached, so at this point it has no scope and no
    // handler to call.
    b->SetBinary(3, bytes);
    b->Attach(VarSys::FindVarItem("c", false));
    b->Release();

    // Cloning a scope brings its children along; the copy belongs to the caller, who releases it
    // at the end.
    KedoBaseNode* copy = static_cast<KedoBaseNode*>(VarSys::FindVarItem("c", false)->CreateClone(false));
    ASSERT_NE(copy, nullptr);
    auto* scope = KedoCast<VarSys::VarScope>(copy);
    ASSERT_NE(scope, nullptr);
    // FindItem goes by the CRC of the bare name, not by the item's id. The id of "c.i" covers the
    // whole path and that of "b" is 0, yet both are found.
    auto* i = KedoCast<VarSys::VarItemInteger>(scope->FindItem(CalcLowerCRC("i", 0)));
    auto* s = KedoCast<VarSys::VarItemString>(scope->FindItem(CalcLowerCRC("s", 0)));
    auto* bin = KedoCast<VarSys::VarItemBinary>(scope->FindItem(CalcLowerCRC("b", 0)));
    ASSERT_TRUE(i && s && bin);
    EXPECT_EQ(i->GetInteger(), 9);
    EXPECT_STREQ(s->GetString(), "text");
    ASSERT_EQ(bin->GetSize(), 3u);
    // The copy has a buffer of its own, so changing or freeing one item's bytes leaves the other's
    // alone.
    EXPECT_NE(bin->GetData(), b->GetData());
    EXPECT_EQ(bin->GetData()[2], 9);
    copy->Release();
}

// A plain TEST, so no fixture has called Init. The create and find calls must answer null rather
// than reach for a root that is not there.
TEST(VarSysStopped, NothingIsMadeOutsideInitAndDone) {
    ASSERT_FALSE(VarSys::sysInit);
    EXPECT_EQ(VarSys::CreateInteger("x", 1, 0, 0, 1), nullptr);
    EXPECT_EQ(VarSys::FindVarItem("x", false), nullptr);
    EXPECT_FALSE(VarSys::DeleteItem("x"));
    VarSys::RegisterHandler("x", nullptr, 0);
    // Both are left unset on purpose: GetLocalizedString has to fill them even when it returns
    // false, here with the eight-unit placeholder, so a caller that ignores the result still has
    // text to show.
    const char16_t* text;
    unsigned int length;
    EXPECT_FALSE(VarSys::GetLocalizedString("x", text, length));
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::u16string(text, length), u"<<NULL>>");
}

} // namespace
