// Writer of the pre-parsed binary form.
#include "engine/config/PTreeWriter.h"

#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/config/PTreeBinary.h"
#include "engine/config/ScopePrinter.h"
#include "host/os/Endian.h"

#include <cstring>

namespace {

// Contents and Scope call each other down the tree: a scope's record is followed by the count and
// records of its children, depth first. Both references belong to the caller. The first failure
// travels up through the false results and leaves the bytes written so far in mOut.
class Writer {
public:
    Writer(std::vector<uint8_t>& out, std::string& error) : mOut(out), mError(error) {}

    bool Contents(const FScope& parent) {
        // The count goes before the records, so the sibling list is walked twice. A leaf writes 0,
        // which ends the recursion.
        uint32_t count = 0;
        for (const FScope* child = parent.GetChild(); child; child = child->GetSibling()) ++count;
        U32(count);
        for (const FScope* child = parent.GetChild(); child; child = child->GetSibling())
            if (!Scope(*child)) return false;
        return true;
    }

private:
    bool Scope(const FScope& scope) {
        const int count = scope.GetArgumentCount();
        // The count takes one byte, so 256 would be written as 0 without this check.
        if (count > int(PTreeBinary::kMaxArguments))
            return Fail(scope, "has " + std::to_string(count) + " arguments; the form holds 255");
        U32(scope.GetNameCRC());
        U8(uint8_t(count));
        for (const FScope::ListNode* arg = scope.GetArguments().GetFirst(); arg; arg = arg->GetNext())
            if (!Argument(scope, arg->GetValue())) return false;
        return Contents(scope);
    }

    bool Argument(const FScope& scope, const VNode* node) {
        // A null node takes the same path as one without a value and fails in the default case.
        switch (node ? node->GetAtomicType() : VNode::AT_NONE) {
        case VNode::AT_INTEGER:
            U8(PTreeBinary::kInteger);
            U32(uint32_t(node->GetInteger()));
            return true;
        case VNode::AT_FPOINT: {
            U8(PTreeBinary::kFloat);
            uint8_t bytes[4];
            host::os::StoreBEFloat(bytes, node->GetFloat());
            mOut.insert(mOut.end(), bytes, bytes + 4);
            return true;
        }
        case VNode::AT_STRING: {
            const char* text = node->GetString();
            const size_t length = text ? std::strlen(text) : 0;
            // Checked before the tag is written; in the 16-bit length 65536 would turn into 0. No
            // terminator follows the text, so the length alone ends the string.
            if (length > PTreeBinary::kMaxStringBytes)
                return Fail(scope,
                            "has a string of " + std::to_string(length) + " bytes; the form holds 65535");
            U8(PTreeBinary::kString);
            uint8_t bytes[2];
            host::os::StoreBE16(bytes, uint16_t(length));
            mOut.insert(mOut.end(), bytes, bytes + 2);
            mOut.insert(mOut.end(), text, text + length);
            return true;
        }
        default:
            return Fail(scope, "has an argument without a value");
        }
    }

    void U8(uint8_t value) { mOut.push_back(value); }
    void U32(uint32_t value) {
        uint8_t bytes[4];
        host::os::StoreBE32(bytes, value);
        mOut.insert(mOut.end(), bytes, bytes + 4);
    }

    bool Fail(const FScope& scope, const std::string& why) {
        mError = "Scope ";
        ScopePrinter::AppendName(scope.GetNameCRC(), mError);
        mError += " " + why;
        return false;
    }

    std::vector<uint8_t>& mOut;
    std::string& mError;
};

} // namespace

bool PTreeWriter::Write(const FScope& root, std::vector<uint8_t>& out, std::string& error) {
    // The fields at 0 and 4 are little-endian, unlike the body's numbers; the other header bytes
    // stay zero. Sizing comes first because Contents appends behind it.
    out.assign(PTree::kBinaryHeaderBytes, 0);
    host::os::StoreLE32(out.data(), PTREE_ID);
    host::os::StoreLE32(out.data() + 4, PTreeBinary::kVersion);
    error.clear();
    return Writer(out, error).Contents(root);
}
