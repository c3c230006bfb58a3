// Function scope of a parsed configuration file: one construct of the file with its name,
// argument values, variables and child scopes, and the iterators readers walk them with.
//
// Ownership: a parent holds one reference on each child; the top of the tree (the parser's root)
// owns the whole tree and Close releases it; argument and variable nodes belong to their scope.
#pragma once

#include "engine/config/VNode.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoNode.h"

template <class T, class Key>
class KedoTree;

class FScope final : public KedoNode<FScope> {
public:
    KEDO_TYPE(FScope, KedoBaseNode)

    // Lists whose nodes come from the temporary pools.
    using NodeList = KedoList<VNode*>;
    using ListNode = NodeList::KedoListNode;

    static constexpr unsigned int kMessageBytes = 1024;
    // From this many variables on, a scope finds its variables through an index by name CRC, so
    // that a file defining very many of them is not read in quadratic time.
    static constexpr int kIndexedVariables = 16;

    FScope();
    // Configuration trees are never cloned: sharing the argument and variable nodes between two
    // scopes would free them twice. A copy is an empty scope, and CreateClone makes none.
    FScope(const FScope&) : FScope() {}
    FScope& operator=(const FScope&) = delete;
    ~FScope() override;
    const char* GetTypeName() const override { return "FScope"; }
    KedoUnknown* CreateClone(bool) override { return nullptr; }

    // Appends after the parent's existing children in constant time (configuration trees have
    // scopes with many thousands of children), falling back to the walk of the base otherwise.
    void Attach(KedoBaseNode* parent) override;
    void Detach() override;

    // Closes the scope, attaches it under `parent` when given, and names it: by `name` (recorded
    // for messages) when given, else by `nameCrc` alone.
    void Setup(FScope* parent, const char* name, unsigned int nameCrc);
    // The same as Setup with `name` alone, for a caller that already has the name's CRC
    // (CalcLowerCRC of it), so that the name is not run through the CRC again.
    void SetupNamed(FScope* parent, const char* name, unsigned int nameCrc);
    // Only on the top of a tree: frees the arguments and variables and releases every child.
    void Close() {
        if (setup && !GetParentNode()) CloseTop();
    }
    bool IsSetup() const { return setup; }

    // Ownership of the node passes to the scope; null is ignored.
    void AddArgument(VNode* node);
    void AddVariable(VNode* node);

    void InitIterators();
    // The next child scope with its own iterators reset, or null at the end.
    FScope* NextFunction();
    // The next argument, or null at the end (silently).
    VNode* NextArgument();
    // The next argument; reports a missing one when `required` and one of another atomic type.
    // Returns the argument even when its type differs.
    VNode* NextArgument(VNode::VNodeAtomicType type, bool required);
    // Missing or wrong arguments are reported and give 0, 0.0 and the empty text. The text is
    // never null, so callers may copy it at once; it lives as long as the tree.
    int NextArgInteger();
    const char* NextArgString();
    float NextArgFloat();

    VNode* FindVariableInScope(unsigned int crc) const;
    VNode* FindVariableVisible(unsigned int crc) const;

    // A letter first, and none of the reserved words in any letter case.
    static bool IsLegalIdent(const char* name);
    // The same for a name whose CRC (CalcLowerCRC of it) the caller already has.
    static bool IsLegalIdent(const char* name, unsigned int crc);

    // Prints "(<scope name>) Error! <message>"; longer messages are cut.
    void ScopeError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // For listings and tools.
    const NodeList& GetArguments() const { return arguments; }
    const NodeList& GetVariables() const { return variables; }
    int GetArgumentCount() const { return arguments.GetCount(); }

private:
    using VariableIndex = KedoTree<VNode*, unsigned int>;

    // The temporary pool of list nodes, found once: a scope is made for every construct parsed.
    static KedoAllocator* ListNodePool();
    // Close for a scope that is set up and has no parent.
    void CloseTop();
    // Attach for a parent known to be a scope.
    void AttachToScope(FScope* scope);
    static void FreeNodes(NodeList& list);
    void FreeVariables();
    // The variables, then the arguments (see FreeNodes).
    void FreeValues();
    void IndexVariable(VNode* node);

    bool setup = false;
    NodeList arguments{ListNodePool()};
    ListNode* argumentIterator = nullptr;
    int argumentPosition = 0; // arguments handed out so far
    NodeList variables{ListNodePool()};
    VariableIndex* variableIndex = nullptr; // first variable of each CRC, once there are many
    ListNode* variableIterator = nullptr;
    FScope* childIterator = nullptr;
    FScope* lastChild = nullptr; // append point for Attach; cleared when that child leaves
};

// Parses a file and calls `handler` with each top-level scope in file order. False when the file
// cannot be read; with `required` that is reported.
bool ProcessConfig(const char* fileName, void (*handler)(FScope*), bool required);
// Calls `handler` with every child still to come from the scope's NextFunction.
void ProcessScope(FScope* scope, void (*handler)(FScope*));
