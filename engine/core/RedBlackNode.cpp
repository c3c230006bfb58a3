// Balancing code shared by every tree map instance.
#include "engine/core/RedBlackNode.h"

// Without a left child the node is its own minimum, so the result is never null. The cast lets a
// const walk hand out a node the caller may change.
RedBlackNode* RedBlackNode::Minimum() const {
    const RedBlackNode* n = this;
    while (n->mLeft) n = n->mLeft;
    return const_cast<RedBlackNode*>(n);
}

// With a right subtree the successor is its leftmost node. Otherwise the walk climbs while it
// comes up from a right child, and the first ancestor reached from the left is next. In a tree of
// 2 over 1 and 3, node 1 leads to 2, and node 3 climbs past 2 to null.
RedBlackNode* RedBlackNode::Next() const {
    if (mRight) return mRight->Minimum();
    const RedBlackNode* n = this;
    RedBlackNode* p = mParent;
    while (p && n == p->mRight) {
        n = p;
        p = p->mParent;
    }
    return p;
}

// Sets links only: the caller must pass a free slot and then call InsertFixup on the new red node.
// The side is ignored when there is no parent.
void RedBlackNode::LinkAsChild(RedBlackNode* parent, bool left, RedBlackNode** root) {
    mParent = parent;
    if (!parent)
        *root = this;
    else if (left)
        parent->mLeft = this;
    else
        parent->mRight = this;
}

// The links of node itself stay as they were, so the caller can still read them and must then
// reset or reuse them.
void RedBlackNode::ReplaceInParent(RedBlackNode* node, RedBlackNode* with, RedBlackNode** root) {
    RedBlackNode* p = node->mParent;
    if (!p)
        *root = with;
    else if (p->mLeft == node)
        p->mLeft = with;
    else
        p->mRight = with;
    // The replacement is null when a leaf is removed.
    if (with) with->mParent = p;
}

// x must have a right child. That child's left subtree moves to x first, because its slot is then
// overwritten with x, and ReplaceInParent must run while x still points to its old parent.
void RedBlackNode::RotateLeft(RedBlackNode* x, RedBlackNode** root) {
    RedBlackNode* y = x->mRight;
    x->mRight = y->mLeft;
    if (y->mLeft) y->mLeft->mParent = x;
    ReplaceInParent(x, y, root);
    y->mLeft = x;
    x->mParent = y;
}

// The mirror of RotateLeft; x must have a left child.
void RedBlackNode::RotateRight(RedBlackNode* x, RedBlackNode** root) {
    RedBlackNode* y = x->mLeft;
    x->mLeft = y->mRight;
    if (y->mRight) y->mRight->mParent = x;
    ReplaceInParent(x, y, root);
    y->mRight = x;
    x->mParent = y;
}

// The only rule a new red node can break is that a red node has no red parent. Each pass either
// moves that clash two levels up by recolouring or ends it with rotations.
void RedBlackNode::InsertFixup(RedBlackNode** root) {
    RedBlackNode* x = this;
    while (x != *root && x->mParent->IsRed()) {
        RedBlackNode* p = x->mParent;
        RedBlackNode* g = p->mParent; // a red parent is never the root, so g exists
        if (p == g->mLeft) {
            RedBlackNode* u = g->mRight;
            // Parent and uncle turn black and the grandparent red, so black counts on the paths
            // below stay equal, but the grandparent may now clash with its own parent.
            if (u && u->IsRed()) {
                p->SetBlack();
                u->SetBlack();
                g->SetRed();
                x = g;
                continue;
            }
            // An inner child is first rotated to the outside, since the rotation at g would
            // otherwise just move the clash to the other side. x and p are then renamed to match
            // their new places.
            if (x == p->mRight) {
                RotateLeft(p, root);
                x = p;
                p = x->mParent;
            }
            p->SetBlack();
            g->SetRed();
            RotateRight(g, root);
        } else {
            // The same cases with left and right exchanged.
            RedBlackNode* u = g->mLeft;
            if (u && u->IsRed()) {
                p->SetBlack();
                u->SetBlack();
                g->SetRed();
                x = g;
                continue;
            }
            if (x == p->mLeft) {
                RotateRight(p, root);
                x = p;
                p = x->mParent;
            }
            p->SetBlack();
            g->SetRed();
            RotateLeft(g, root);
        }
    }
    (*root)->SetBlack();
}

void RedBlackNode::Remove(RedBlackNode** root) {
    // Only the tree flag is cleared; the reference count and live flag are untouched, so holders
    // of the node can go on using it.
    mFlags &= uint8_t(~kInTreeFlag);
    RedBlackNode* z = this;
    if (z->mLeft && z->mRight) {
        // The successor takes z's place by relinking, so both node objects keep their contents.
        RedBlackNode* y = z->mRight->Minimum();
        RedBlackNode* x = y->mRight;
        // If the successor is z's own right child, it keeps x as its right child after the move,
        // so x's parent is y itself.
        RedBlackNode* xParent = y;
        if (y != z->mRight) {
            xParent = y->mParent;
            xParent->mLeft = x; // y is the leftmost node, so it hangs on the left
            if (x) x->mParent = xParent;
            y->mRight = z->mRight;
            y->mRight->mParent = y;
        }
        y->mLeft = z->mLeft;
        y->mLeft->mParent = y;
        ReplaceInParent(z, y, root);
        // y takes over z's colour, so the colour missing from the tree is the one y had. If y was
        // red, no path loses a black node and no fix-up is needed.
        bool yWasBlack = y->IsBlack();
        y->SetBlack(z->IsBlack());
        z->SetBlack(yWasBlack);
        if (yWasBlack) RemoveFixup(xParent, x, root);
    } else {
        // At most one child exists here, and it may be null.
        RedBlackNode* child = z->mLeft ? z->mLeft : z->mRight;
        RedBlackNode* parent = z->mParent;
        ReplaceInParent(z, child, root);
        if (z->IsBlack()) RemoveFixup(parent, child, root);
    }
    z->mLeft = z->mRight = z->mParent = nullptr;
}

// Paths through x are one black node short. The loop moves the shortage up or settles it with
// rotations; if x is red, painting it black at the end is enough.
void RedBlackNode::RemoveFixup(RedBlackNode* parent, RedBlackNode* x, RedBlackNode** root) {
    while (x != *root && IsBlackOrNull(x)) {
        if (!parent) return;
        if (x == parent->mLeft) {
            RedBlackNode* w = parent->mRight;
            if (!w) return;
            // Rotating a red sibling up gives x a black sibling, which the cases below rely on.
            if (w->IsRed()) {
                w->SetBlack();
                parent->SetRed();
                RotateLeft(parent, root);
                w = parent->mRight;
                if (!w) return;
            }
            // Reddening the sibling shortens its side too, so both sides agree and the shortage
            // passes to the parent.
            if (IsBlackOrNull(w->mLeft) && IsBlackOrNull(w->mRight)) {
                w->SetRed();
                x = parent;
                parent = parent->mParent;
                continue;
            }
            // The sibling's red child is on the near side; this rotation moves it to the far side,
            // where the final step needs it.
            if (IsBlackOrNull(w->mRight)) {
                w->mLeft->SetBlack();
                w->SetRed();
                RotateRight(w, root);
                w = parent->mRight;
            }
            // The sibling takes the parent's place and colour while the parent turns black on x's
            // side, supplying the missing black node. Setting x to the root ends the loop.
            w->SetBlack(parent->IsBlack());
            parent->SetBlack();
            if (w->mRight) w->mRight->SetBlack();
            RotateLeft(parent, root);
            x = *root;
        } else {
            // The mirror case for x on the right.
            RedBlackNode* w = parent->mLeft;
            if (!w) return;
            if (w->IsRed()) {
                w->SetBlack();
                parent->SetRed();
                RotateRight(parent, root);
                w = parent->mLeft;
                if (!w) return;
            }
            if (IsBlackOrNull(w->mLeft) && IsBlackOrNull(w->mRight)) {
                w->SetRed();
                x = parent;
                parent = parent->mParent;
                continue;
            }
            if (IsBlackOrNull(w->mLeft)) {
                w->mRight->SetBlack();
                w->SetRed();
                RotateLeft(w, root);
                w = parent->mLeft;
            }
            w->SetBlack(parent->IsBlack());
            parent->SetBlack();
            if (w->mLeft) w->mLeft->SetBlack();
            RotateRight(parent, root);
            x = *root;
        }
    }
    // x is null when the last node was removed.
    if (x) x->SetBlack();
}
