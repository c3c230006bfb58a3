/*
 * Exercises linking, walking, lookup, replacement, destruction and deep copying on small trees
 * built by hand. A node starts with one reference and Child leaves ownership to the tree, so
 * releasing the root takes down whatever nobody else holds. Walk and Children turn the links into
 * strings of names. gDestroyed is shared by the tests and not reset, so checks on it compare with
 * a reading taken beforehand.
 */
#include "engine/core/KedoBaseNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoNode.h"

namespace {

int gDestroyed = 0;

class TestNode : public KedoNode<TestNode> {
public:
    explicit TestNode(const char* name) : KedoNode(name) {}
    TestNode(const TestNode& source) = default;
    ~TestNode() override { ++gDestroyed; }
};

class MarkedNode : public TestNode {
public:
    KEDO_TYPE(MarkedNode, TestNode)
    explicit MarkedNode(const char* name) : TestNode(name) {}
    MarkedNode(const MarkedNode& source) = default;
    // Each child is cloned through its own CreateClone, so this override is what makes the copy of
    // a MarkedNode a MarkedNode again.
    KedoUnknown* CreateClone(bool side) override { return new (side) MarkedNode(*this); }
    void CloneFixUp(const KedoBaseNode& source) override {
        fixedFrom = &source;
        TestNode::CloneFixUp(source);
    }
    const KedoBaseNode* fixedFrom = nullptr;
};

} // namespace

KEDO_TYPE_DEFINE(MarkedNode);

namespace {

TestNode* Make(const char* name) {
    return new (false) TestNode(name);
}

// Makes a child of `parent` owned by the tree alone.
TestNode* Child(TestNode* parent, const char* name) {
    TestNode* node = Make(name);
    // Attach must come before Release: the count goes 1, 2, 1, whereas releasing first would
    // destroy the node.
    node->Attach(parent);
    node->Release();
    return node;
}

std::string Walk(const KedoBaseNode* root) {
    std::string order;
    // GetNext gives null only after a node with neither a next sibling nor a parent, so the walk
    // stays within the tree's bounds only when started from a root.
    for (const KedoBaseNode* n = root->GetFirst(); n; n = n->GetNext()) {
        if (!order.empty()) order += ' ';
        order += n->GetName();
    }
    return order;
}

std::string Children(const KedoBaseNode* parent) {
    std::string list;
    for (const KedoBaseNode* n = parent->GetChildNode(); n; n = n->GetSiblingNode()) {
        if (!list.empty()) list += ' ';
        list += n->GetName();
    }
    return list;
}

TEST(KedoBaseNode, NullAttachAndRootDetachChangeNothing) {
    TestNode* root = Make("root");
    root->Attach(nullptr);
    root->Detach();
    EXPECT_EQ(root->GetRefCount(), 1);
    EXPECT_EQ(root->GetParentNode(), nullptr);
    root->Release();
}

TEST(KedoBaseNode, ChildrenKeepAttachOrderAndTheWalkIsPostOrder) {
    TestNode* root = Make("root");
    TestNode* a = Child(root, "a");
    Child(a, "a1");
    Child(a, "a2");
    Child(root, "b");
    TestNode* c = Child(root, "c");
    Child(c, "c1");

    EXPECT_EQ(Children(root), "a b c");
    EXPECT_EQ(Walk(root), "a1 a2 a b c1 c root");
    EXPECT_EQ(a->GetRefCount(), 1); // the parent's reference only
    EXPECT_EQ(c->GetChild()->GetRoot(), root);
    root->Release();
}

TEST(KedoBaseNode, FindSearchesOnlyTheSubtreeAndTestsItsStartLast) {
    TestNode* root = Make("part");
    TestNode* a = Child(root, "a");
    // Shares the root's name; the walk goes inner, a, b, root, so this one is met first.
    TestNode* inner = Child(a, "part");
    TestNode* b = Child(root, "b");

    EXPECT_EQ(root->Find(CalcLowerCRC("part", 0)), inner); // the root itself comes last
    EXPECT_EQ(root->Find(CalcLowerCRC("b", 0)), b);
    EXPECT_EQ(a->Find(CalcLowerCRC("b", 0)), nullptr); // a later sibling is outside a's subtree
    EXPECT_EQ(a->Find(CalcLowerCRC("a", 0)), a);
    EXPECT_EQ(root->Find(CalcLowerCRC("missing", 0)), nullptr);
    root->Release();
}

TEST(KedoBaseNode, EnumerateByTypeIdWritesOneEntryPerNode) {
    TestNode* root = Make("root");
    MarkedNode* m1 = new (false) MarkedNode("m1");
    m1->Attach(root);
    m1->Release();
    TestNode* b = Child(root, "b");
    MarkedNode* m2 = new (false) MarkedNode("m2");
    m2->Attach(b);
    m2->Release();
    Child(b, "b2");

    const KedoBaseNode* out[8] = {};
    int count = 1; // entries go on from the caller's running index
    root->EnumerateByTypeID(MarkedNode::rtti, out, count);
    EXPECT_EQ(count, 6);
    // Pre-order visits root, m1, b, m2, b2, so five entries go to out[1] to out[5] and count ends
    // at 1 + 5 = 6; out[0] keeps its initial null.
    const KedoBaseNode* expected[] = {nullptr, nullptr, m1, nullptr, m2, nullptr};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    root->Release();
}

TEST(KedoBaseNode, ReplaceNodeTakesTheExactPlaceAndTheChildren) {
    TestNode* root = Make("root");
    Child(root, "a");
    TestNode* b = Child(root, "b");
    Child(b, "b1");
    Child(b, "b2");
    Child(root, "c");
    TestNode* x = Make("x");
    Child(x, "x1");

    int destroyedBefore = gDestroyed;
    b->ReplaceNode(x);
    // b1 and b2 have moved to x, so only b is counted, and its pointer is dead from here on.
    EXPECT_EQ(gDestroyed, destroyedBefore + 1); // b had no other holder
    EXPECT_EQ(Children(root), "a x c");
    EXPECT_EQ(Children(x), "x1 b1 b2");
    EXPECT_EQ(x->GetParent(), root);
    EXPECT_EQ(x->GetRefCount(), 2);
    x->Release();
    EXPECT_EQ(Walk(root), "a x1 b1 b2 x c root");
    root->Release();
}

TEST(KedoBaseNode, DestroyingARootSparesChildrenHeldElsewhere) {
    TestNode* root = Make("root");
    TestNode* kept = Child(root, "kept");
    Child(kept, "grandchild");
    Child(root, "after");
    // With this second reference, kept falls from 2 to 1 when the root goes, so its storage and
    // its own child remain although it is killed and unlinked.
    kept->AddRef();

    int destroyedBefore = gDestroyed;
    root->Release();
    EXPECT_EQ(gDestroyed, destroyedBefore + 2); // the root and "after"
    EXPECT_FALSE(kept->IsLive());
    EXPECT_EQ(kept->GetParentNode(), nullptr);
    EXPECT_EQ(kept->GetSiblingNode(), nullptr);
    EXPECT_EQ(Children(kept), "grandchild");
    kept->Release();
    EXPECT_EQ(gDestroyed, destroyedBefore + 4);
}

TEST(KedoBaseNode, DetachOfTheLastHolderDestroysTheNode) {
    TestNode* root = Make("root");
    Child(root, "a");
    TestNode* b = Child(root, "b");
    Child(root, "c");
    int destroyedBefore = gDestroyed;
    // The tree's reference is the last one, so b is destroyed inside this call and must not be
    // used afterwards.
    b->Detach();
    EXPECT_EQ(gDestroyed, destroyedBefore + 1);
    EXPECT_EQ(Children(root), "a c");
    root->Release();
}

TEST(KedoBaseNode, CopyIsDeepWithOwnReferencesAndFixUpInStep) {
    TestNode* root = Make("root");
    TestNode* a = Child(root, "a");
    MarkedNode* marked = new (false) MarkedNode("marked");
    marked->Attach(a);
    marked->Release();
    Child(root, "b");

    KedoBaseNode* copy = static_cast<KedoBaseNode*>(root->CreateClone(true));
    ASSERT_NE(copy, nullptr);
    copy->CloneFixUp(*root);

    EXPECT_EQ(Walk(copy), Walk(root));
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The root comes last, so stopping at copy covers every node below it and avoids following its
    // null parent. A clone that kept its construction reference besides its parent's would count 2
    // here.
    for (const KedoBaseNode* n = copy->GetFirst(); n != copy; n = n->GetNext()) {
        EXPECT_EQ(n->GetRefCount(), 1) << n->GetName();
        EXPECT_EQ(n->GetParentNode()->GetRoot(), copy);
    }
    const auto* copiedMark = KedoCast<MarkedNode>(copy->Find(CalcLowerCRC("marked", 0)));
    ASSERT_NE(copiedMark, nullptr); // copied as its own kind
    EXPECT_NE(copiedMark, marked);
    // The source's fixedFrom is null when copied, so this value can only come from CloneFixUp
    // having paired the copy with its own counterpart.
    EXPECT_EQ(copiedMark->fixedFrom, marked);
    copy->Release();
    root->Release();
}

} // namespace
