// The configuration-language text parser over arbitrary bytes, read from a disc in memory the way the
// game reads it. The input is the only file of the disc, so includes reach nothing but the input
// itself (refused as a file already being read) or names that do not exist.
#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "fuzz/FuzzDisc.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads every argument and variable the way handlers do.
void Walk(FScope* scope, int depth) {
    if (depth > PTree::kMaxScopeDepth + 1) __builtin_trap(); // nesting must have been cut
    while (VNode* node = scope->NextArgument()) node->StringForm();
    for (auto* node = scope->GetVariables().GetFirst(); node; node = node->GetNext())
        node->GetValue()->StringForm();
    while (FScope* child = scope->NextFunction()) {
        switch (child->GetArgumentCount() % 3) {
        case 0:
            child->NextArgInteger();
            break;
        case 1:
            child->NextArgFloat();
            break;
        default:
            child->NextArgString();
            break;
        }
        child->InitIterators();
        Walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdisc::DropReports();
    if (!fuzzdisc::PutOnDisc("main.cfg", data, size)) return 0;

    PTree tree;
    tree.AddFile("main.cfg");
    Walk(tree.GetGlobalScope(), 0);
    return 0;
}
