// Reader of the pre-parsed binary form (layout in PTreeBinary.h).
//
// The body is walked with an explicit stack rather than by recursion, and every field is checked
// against the bytes left before it is taken. The first field that does not fit ends the whole
// read: a truncated body keeps what was complete before it, and a count larger than the data can
// never make the reader spin on missing bytes. Running out of storage for a scope or a value ends
// the read the same way, with a message. Strings are kept whole up to the form's own limit of
// 65535 bytes.
#include "engine/config/PTreeBinary.h"
#include "engine/config/PTree.h"

#include "host/os/Endian.h"
#include "host/os/OS.h"

#include <vector>

namespace {

// Reported once for the read, which ends there: with the engine heap out, every later node would
// fail as well, and a tree cut at one place is easier to tell than one with holes.
void OutOfStorage() {
    host::os::Report("Out of memory reading binary data: the rest is not read\n");
}

VNode* NewNode() {
    VNode* node = new VNode;
    if (!node) OutOfStorage();
    return node;
}

// The tree's read position and bytes left, taken field by field. The reader works on copies, which
// stay in registers across the calls that build the tree, and gives them back to the tree when it
// is done and before the tree reports a shortfall.
class BodyReader {
public:
    BodyReader(PTree& tree, const uint8_t*& position, uint32_t& left)
        : mTree(tree), mTreePosition(position), mTreeLeft(left), mPosition(position), mLeft(left) {}
    ~BodyReader() { Sync(); }
    BodyReader(const BodyReader&) = delete;
    BodyReader& operator=(const BodyReader&) = delete;

    // The next n bytes, or null (reported by the tree, nothing consumed) when fewer are left.
    const uint8_t* Take(unsigned int n) {
        if (n > mLeft) {
            Sync();
            Missing(mTree, n);
            return nullptr;
        }
        const uint8_t* at = mPosition;
        mPosition += n;
        mLeft -= n;
        return at;
    }
    bool U8(uint8_t& value) {
        const uint8_t* at = Take(1);
        if (at) value = *at;
        return at;
    }
    bool U32(uint32_t& value) {
        const uint8_t* at = Take(4);
        if (at) value = host::os::LoadBE32(at);
        return at;
    }

    // One argument into `scope` (null: read and dropped); false when the body ends first or no
    // node can be had for the value.
    bool Argument(FScope* scope) {
        uint8_t type;
        if (!U8(type)) return false;
        VNode* node = nullptr;
        switch (type) {
        case PTreeBinary::kString: {
            const uint8_t* at = Take(2);
            if (!at) return false;
            const uint16_t length = host::os::LoadBE16(at);
            if (!(at = Take(length))) return false;
            if (!scope) return true;
            if (!(node = NewNode())) return false;
            node->SetupString(reinterpret_cast<const char*>(at), length);
            break;
        }
        case PTreeBinary::kInteger:
        case PTreeBinary::kFloat: {
            const uint8_t* at = Take(4);
            if (!at) return false;
            if (!scope) return true;
            if (!(node = NewNode())) return false;
            if (type == PTreeBinary::kInteger)
                node->SetupInteger(int32_t(host::os::LoadBE32(at)));
            else
                node->SetupFloat(host::os::LoadBEFloat(at));
            break;
        }
        default:
            // No value follows an unknown type; the argument stays empty.
            host::os::Report("Unsupported type in binary file!\n");
            if (!scope) return true;
            if (!(node = NewNode())) return false;
            break;
        }
        scope->AddArgument(node);
        return true;
    }

    // The argument count and arguments of one scope; false when the body ends first.
    bool Arguments(FScope* scope) {
        uint8_t count;
        if (!U8(count)) return false;
        for (unsigned int i = 0; i < count; ++i)
            if (!Argument(scope)) return false;
        return true;
    }

    // `count` scopes with their arguments and descendants, building nothing; false when the body
    // ends first. The stack grows only by scopes read, so the body bounds it.
    bool Skip(uint32_t count) {
        std::vector<uint32_t> left{count};
        while (!left.empty()) {
            if (left.back() == 0) {
                left.pop_back();
                continue;
            }
            --left.back();
            uint32_t crc, children;
            if (!U32(crc) || !Arguments(nullptr) || !U32(children)) return false;
            left.push_back(children);
        }
        return true;
    }

private:
    void Sync() {
        mTreePosition = mPosition;
        mTreeLeft = mLeft;
    }

    // The tree reports the shortfall and zero-fills the field it was asked for, here a scratch one.
    // Static, so that the reader's own address never leaves it.
    static void Missing(PTree& tree, unsigned int n) {
        std::vector<uint8_t> scratch(n ? n : 1);
        tree.BinRead(scratch.data(), n);
    }

    PTree& mTree;
    const uint8_t*& mTreePosition;
    uint32_t& mTreeLeft;
    const uint8_t* mPosition;
    uint32_t mLeft;
};

} // namespace

void PTree::BinReadFunctionContents(FScope* parent) {
    BodyReader reader(*this, binPosition, binLeft);
    // Each level: the scope whose children are being read and how many of them are still to come.
    // The depth check below keeps the stack within kMaxScopeDepth + 1 levels.
    struct Level {
        FScope* scope;
        uint32_t left;
    };
    Level levels[kMaxScopeDepth + 1];
    int open = 0;

    uint32_t count;
    if (!reader.U32(count)) return;
    levels[open++] = {parent, count};
    while (open > 0) {
        Level& level = levels[open - 1];
        if (level.left == 0) {
            --open;
            continue;
        }
        --level.left;
        FScope* const into = level.scope;

        uint32_t crc;
        if (!reader.U32(crc)) return;
        // Storage from the visual pools, as the text parser takes it.
        FScope* scope = new (false) FScope;
        if (!scope) {
            OutOfStorage();
            return;
        }
        scope->Setup(into, nullptr, crc);
        // The parent holds the scope now.
        scope->Release();
        if (!reader.Arguments(scope) || !reader.U32(count)) return;

        // The same bound as the text form: the tree is released recursively, so its depth must
        // stay small whatever the file says. Depth counts the scopes already open around `parent`.
        if (scopeDepth + open > kMaxScopeDepth || open > kMaxScopeDepth) {
            if (count > 0)
                host::os::Report("Scopes nested deeper than %d: contents skipped\n", kMaxScopeDepth);
            if (!reader.Skip(count)) return;
            continue;
        }
        levels[open++] = {scope, count};
    }
}
