// Function scopes of a parsed configuration file, and the entry that reads a file scope by scope.
#include "engine/config/FScope.h"

#include "engine/config/PTree.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTree.h"
#include "host/os/OS.h"
#include "host/os/ReportsHeard.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

KEDO_TYPE_DEFINE(FScope);

namespace {

// Storage asked for ahead of the scopes about to be freed: at most this much, a line at a time.
constexpr uintptr_t kPrefetchBytes = 4096;
constexpr uintptr_t kCacheLineBytes = 64;

constexpr unsigned int kReservedWords[] = {
    CalcLowerCRC("enum", 0),
    CalcLowerCRC("if", 0),
    CalcLowerCRC("while", 0),
    CalcLowerCRC("for", 0),
};

} // namespace

FScope::FScope() = default;

KedoAllocator* FScope::ListNodePool() {
    static KedoAllocator* const pool = KedoAllocator::GetTempAllocator(32, int(sizeof(ListNode)));
    return pool;
}

FScope::~FScope() {
    if (setup && GetParentNode()) host::os::Report("You must only delete the top of the tree!!\n");
    Close();
    FreeValues();
}

void FScope::FreeValues() {
    // Most scopes freed hold no variables, and a closed one holds nothing at all.
    if (variableIndex || variables.GetLast()) FreeVariables();
    if (arguments.GetLast()) FreeNodes(arguments);
}

void FScope::FreeVariables() {
    delete variableIndex;
    variableIndex = nullptr;
    FreeNodes(variables);
}

// Last to first, each list node before its value: the reverse of the order they were made in, so
// that the pools, which hand out the last freed element first, give the next file's tree the same
// storage in the same order.
void FScope::FreeNodes(NodeList& list) {
    while (ListNode* node = list.GetLast()) {
        VNode* value = node->GetValue();
        list.Remove(node);
        delete value;
    }
}

void FScope::Attach(KedoBaseNode* parent) {
    if (FScope* scope = KedoCast<FScope>(parent))
        AttachToScope(scope);
    else
        KedoBaseNode::Attach(parent);
}

void FScope::AttachToScope(FScope* scope) {
    if (scope->lastChild && scope->lastChild->mParent == scope && !scope->lastChild->mSibling) {
        mParent = scope;
        scope->lastChild->mSibling = this;
        AddRef();
    } else {
        KedoBaseNode::Attach(scope);
    }
    scope->lastChild = this;
}

void FScope::Detach() {
    FScope* scope = KedoCast<FScope>(GetParentNode());
    if (scope && scope->lastChild == this) scope->lastChild = nullptr;
    KedoBaseNode::Detach();
}

void FScope::Setup(FScope* parent, const char* name, unsigned int nameCrc) {
    Close();
    if (parent) AttachToScope(parent);
    if (name)
        SetName(name);
    else
        mNameCRC = nameCrc;
    setup = true;
}

void FScope::SetupNamed(FScope* parent, const char* name, unsigned int nameCrc) {
    Close();
    if (parent) AttachToScope(parent);
    // What SetName does with the name, less the CRC the caller made already: the text is recorded
    // for messages.
    mNameCRC = nameCrc;
    KedoStartup::InitEngine();
    if (InternalCRC::CRCInverse* table = InternalCRC::CRCInverse::crcInverseDatabase)
        table->AddString(nameCrc, name);
    setup = true;
}

void FScope::CloseTop() {
    // Children last to first, then variables, then arguments: the reverse of parsing order, for
    // the pools' sake (see FreeNodes). The sibling chain is turned round so that each detach
    // finds its scope first. Each detach drops this scope's reference; a child nobody else holds
    // closes its own children as it goes.
    KedoBaseNode* reversed = nullptr;
    for (KedoBaseNode* child = mChild; child;) {
        FScope* scope = static_cast<FScope*>(child);
        // The rest of the scope (its lists, index and iterators) is read when it is freed, soon
        // after for all but the top of a tree.
        __builtin_prefetch(reinterpret_cast<char*>(scope) + kCacheLineBytes, 1);
        __builtin_prefetch(reinterpret_cast<char*>(scope) + 2 * kCacheLineBytes, 1);
        KedoBaseNode* next = scope->mSibling;
        scope->mSibling = reversed;
        reversed = child;
        child = next;
    }
    mChild = reversed;
    lastChild = nullptr;
    while (FScope* child = GetChild()) {
        // The next child is reached only after this one's whole subtree is freed, long enough for
        // its storage to arrive from memory if asked for now. Scopes come from their pool in the
        // order they were read, so the next child's own subtree usually lies between it and this
        // child: all of it is asked for when it is that near.
        const uintptr_t next = reinterpret_cast<uintptr_t>(child->mSibling);
        const uintptr_t here = reinterpret_cast<uintptr_t>(child);
        if (next && next < here && here - next <= kPrefetchBytes) {
            for (uintptr_t line = next; line < here; line += kCacheLineBytes)
                __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
        } else {
            __builtin_prefetch(child->mSibling, 1);
        }
        child->Detach();
    }
    FreeValues();
    argumentIterator = nullptr;
    argumentPosition = 0;
    variableIterator = nullptr;
    childIterator = nullptr;
    setup = false;
}

void FScope::AddArgument(VNode* node) {
    if (node && !arguments.Append(node)) delete node;
}

void FScope::AddVariable(VNode* node) {
    if (!node) return;
    if (!variables.Append(node)) {
        delete node;
        return;
    }
    if (variableIndex) {
        IndexVariable(node);
    } else if (variables.GetCount() >= kIndexedVariables) {
        variableIndex =
            new VariableIndex(KedoAllocator::GetTempAllocator(32, int(sizeof(VariableIndex::KedoTreeNode))));
        for (ListNode* item = variables.GetFirst(); item && variableIndex; item = item->GetNext())
            IndexVariable(item->GetValue());
    }
}

void FScope::IndexVariable(VNode* node) {
    // The index refuses a CRC it holds already: the first variable of a name is the one found.
    const unsigned int crc = node->GetVariableCrc();
    if (variableIndex->Insert(node, crc) || variableIndex->Find(crc)) return;
    // No storage for the entry: the list alone stays right.
    delete variableIndex;
    variableIndex = nullptr;
}

void FScope::InitIterators() {
    argumentIterator = arguments.GetFirst();
    argumentPosition = 0;
    variableIterator = variables.GetFirst();
    childIterator = GetChild();
}

FScope* FScope::NextFunction() {
    FScope* child = childIterator;
    if (!child) return nullptr;
    childIterator = child->GetSibling();
    child->InitIterators();
    return child;
}

VNode* FScope::NextArgument() {
    if (!argumentIterator) return nullptr;
    VNode* node = argumentIterator->GetValue();
    argumentIterator = argumentIterator->GetNext();
    ++argumentPosition;
    return node;
}

VNode* FScope::NextArgument(VNode::VNodeAtomicType type, bool required) {
    VNode* node = NextArgument();
    if (!node) {
        if (required)
            ScopeError("'%s' argument expected (pos %d)", VNode::GetAtomicString(type), argumentPosition + 1);
        return nullptr;
    }
    if (node->GetAtomicType() != type)
        ScopeError("'%s' argument expected (pos %d) but found type '%s'", VNode::GetAtomicString(type),
                   argumentPosition, VNode::GetAtomicString(node->GetAtomicType()));
    return node;
}

int FScope::NextArgInteger() {
    const VNode* node = NextArgument(VNode::AT_INTEGER, true);
    return node ? node->GetInteger() : 0;
}

const char* FScope::NextArgString() {
    const VNode* node = NextArgument(VNode::AT_STRING, true);
    const char* text = node ? node->GetString() : nullptr;
    // Readers copy the text at once; an empty one keeps a missing or numeric argument harmless.
    return text ? text : "";
}

float FScope::NextArgFloat() {
    const VNode* node = NextArgument();
    if (!node) {
        ScopeError("'%s' argument expected (pos %d)", VNode::GetAtomicString(VNode::AT_FPOINT),
                   argumentPosition + 1);
        return 0.0f;
    }
    switch (node->GetAtomicType()) {
    case VNode::AT_FPOINT:
        return node->GetFloat();
    case VNode::AT_INTEGER:
        return float(node->GetInteger());
    default:
        ScopeError("Floating Point argument expected (pos %d) but found type '%s'", argumentPosition,
                   VNode::GetAtomicString(node->GetAtomicType()));
        return 0.0f;
    }
}

VNode* FScope::FindVariableInScope(unsigned int crc) const {
    if (variableIndex) {
        const VariableIndex::KedoTreeNode* found = variableIndex->Find(crc);
        return found ? found->GetValue() : nullptr;
    }
    for (ListNode* node = variables.GetFirst(); node; node = node->GetNext())
        if (node->GetValue()->GetVariableCrc() == crc) return node->GetValue();
    return nullptr;
}

VNode* FScope::FindVariableVisible(unsigned int crc) const {
    for (const FScope* scope = this; scope; scope = scope->GetParent())
        if (VNode* node = scope->FindVariableInScope(crc)) return node;
    return nullptr;
}

bool FScope::IsLegalIdent(const char* name) {
    return name && IsLegalIdent(name, CalcLowerCRC(name, 0));
}

bool FScope::IsLegalIdent(const char* name, unsigned int crc) {
    if (!name) return false;
    const char first = name[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
    for (unsigned int reserved : kReservedWords)
        if (crc == reserved) return false;
    return true;
}

void FScope::ScopeError(const char* format, ...) {
    if (!host::os::ReportsHeard()) return; // a message for nobody
    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    const char* name = InvertStrID(GetNameCRC());
    if (name) {
        host::os::Report("(%s) Error! %s\n", name, message);
    } else {
        // Scopes read from the binary form have only the CRC of their name.
        host::os::Report("(0x%08X) Error! %s\n", GetNameCRC(), message);
    }
}

bool ProcessConfig(const char* fileName, void (*handler)(FScope*), bool required) {
    PTree tree;
    if (!tree.AddFile(fileName)) {
        if (required) host::os::Report("Unable to execute a required file '%s'\n", fileName ? fileName : "");
        return false;
    }
    FScope* root = tree.GetGlobalScope();
    while (FScope* scope = root->NextFunction())
        if (handler) handler(scope);
    return true;
}

void ProcessScope(FScope* scope, void (*handler)(FScope*)) {
    if (!scope) return;
    while (FScope* child = scope->NextFunction())
        if (handler) handler(child);
}
