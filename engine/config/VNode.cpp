// Typed value of the configuration language.
#include "engine/config/VNode.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

// The texts kept inside take no room of their own: the node is as large as a node holding a text
// pointer and a value pointer.
static_assert(sizeof(VNode) == 32);

namespace {

// Found on the first node and kept: every node made and freed asks for it, and a plain pointer
// test costs less there than the guard of a function-local static.
KedoAllocator* sPool = nullptr;

inline KedoAllocator* Pool() {
    if (!sPool) sPool = KedoAllocator::GetTempAllocator(256, int(sizeof(VNode)));
    return sPool;
}

template <class T>
T Load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Store(unsigned char* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

} // namespace

void* VNode::operator new(std::size_t size) noexcept {
    return Pool()->malloc(unsigned(size));
}

void VNode::operator delete(void* block) noexcept {
    if (block) Pool()->free(block);
}

VNode::VNode(const VNode& other) {
    switch (other.atomicType) {
    case AT_INTEGER:
        SetupInteger(other.GetInteger());
        break;
    case AT_FPOINT:
        SetupFloat(other.GetFloat());
        break;
    case AT_STRING:
        SetupString(other.GetString());
        break;
    default:
        host::os::Report("Missing case\n");
        break;
    }
}

VNode::~VNode() {
    // What the node owns; its fields end with it and need no resetting, which a tree of many
    // thousand nodes would pay for on every one.
    if (nodeType == VT_STRING || nodeType == VT_VARIABLE) FreeOwned();
}

void VNode::FreeOwned() {
    if (heapText) delete[] Load<char*>(payload);
    if (nodeType == VT_VARIABLE) delete VariableValue();
}

const char* VNode::Text() const {
    return heapText ? Load<char*>(payload) : reinterpret_cast<const char*>(payload);
}

VNode* VNode::Target() const {
    return Load<VNode*>(payload);
}

VNode* VNode::VariableValue() const {
    return Load<VNode*>(payload + kVariableValueAt);
}

void VNode::SetVariableValue(VNode* node) {
    Store(payload + kVariableValueAt, node);
}

void VNode::TakeText(const char* text, std::size_t length, std::size_t inlineBytes) {
    // The text may be the node's own: what the node owns is freed only once the text is in place.
    char* const oldText = heapText ? Load<char*>(payload) : nullptr;
    VNode* const oldValue = nodeType == VT_VARIABLE ? VariableValue() : nullptr;
    if (length < inlineBytes) {
        std::memmove(payload, text, length);
        payload[length] = '\0';
        heapText = false;
    } else {
        char* const copy = new char[length + 1];
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        Store(payload, copy);
        heapText = true;
    }
    delete[] oldText;
    delete oldValue;
}

unsigned int VNode::MakeStringCrc() const {
    const char* const text = Text();
    crc = CalcLowerCRC(text, unsigned(std::strlen(text)), 0);
    crcPending = false;
    return crc;
}

void VNode::SetupInteger(int number) {
    Clear();
    nodeType = VT_INTEGER;
    atomicType = AT_INTEGER;
    Store(payload, int32_t(number));
}

void VNode::SetupFloat(float number) {
    Clear();
    nodeType = VT_FPOINT;
    atomicType = AT_FPOINT;
    Store(payload, number);
}

void VNode::SetupString(const char* text) {
    if (!text) text = "";
    TakeText(text, std::strlen(text), kInlineStringBytes);
    nodeType = VT_STRING;
    atomicType = AT_STRING;
    crc = 0;
    crcPending = true;
}

void VNode::SetupString(const char* text, std::size_t length) {
    if (!text) text = "";
    TakeText(text, strnlen(text, length), kInlineStringBytes);
    nodeType = VT_STRING;
    atomicType = AT_STRING;
    crc = 0;
    crcPending = true;
}

void VNode::SetupVariable(const char* name, VNode* node) {
    // The value may already be this node's own: it must survive the clearing.
    if (nodeType == VT_VARIABLE && node == VariableValue()) SetVariableValue(nullptr);
    if (!name) name = "";
    const std::size_t length = std::strlen(name);
    TakeText(name, length, kInlineNameBytes);
    // Variables are looked up by the CRC of their name, so it is made at once.
    crc = CalcLowerCRC(Text(), unsigned(length), 0);
    crcPending = false;
    nodeType = VT_VARIABLE;
    atomicType = node ? node->atomicType : uint8_t(AT_NONE);
    SetVariableValue(node);
}

void VNode::SetupPointer(VNode* target) {
    Clear();
    nodeType = VT_POINTER;
    atomicType = target ? target->atomicType : uint8_t(AT_NONE);
    Store(payload, target);
}

void VNode::Clear() {
    switch (nodeType) {
    case VT_NONE:
    case VT_INTEGER:
    case VT_FPOINT:
    case VT_POINTER:
        break;
    case VT_STRING:
    case VT_VARIABLE:
        FreeOwned();
        break;
    default:
        host::os::Report("Missing case\n");
        break;
    }
    nodeType = VT_NONE;
    atomicType = AT_NONE;
    heapText = false;
    crcPending = false;
    crc = 0;
    std::memset(payload, 0, sizeof payload);
}

const VNode* VNode::Resolve() const {
    const VNode* node = this;
    for (int step = 0; step < kMaxFollow; ++step) {
        const VNode* next = node->nodeType == VT_VARIABLE  ? node->VariableValue()
                            : node->nodeType == VT_POINTER ? node->Target()
                                                           : nullptr;
        if (!next) return node;
        node = next;
    }
    return node;
}

int VNode::GetInteger() const {
    const VNode* node = Resolve();
    if (node->nodeType == VT_INTEGER) return Load<int32_t>(node->payload);
    host::os::Report("Unknown integer node type (%d)\n", int(node->nodeType));
    return 0;
}

float VNode::GetFloat() const {
    const VNode* node = Resolve();
    if (node->nodeType == VT_FPOINT) return Load<float>(node->payload);
    host::os::Report("Unknown fpoint node type (%d)\n", int(node->nodeType));
    return 0.0f;
}

const char* VNode::GetString() const {
    const VNode* node = Resolve();
    if (node->nodeType == VT_STRING) return node->Text();
    host::os::Report("Unknown string node type (%d)\n", int(node->nodeType));
    return nullptr;
}

const char* VNode::StringForm() const {
    static char buffer[kStringFormBytes];
    switch (atomicType) {
    case AT_NONE:
        std::snprintf(buffer, sizeof(buffer), "no atomic type");
        break;
    case AT_INTEGER:
        std::snprintf(buffer, sizeof(buffer), "%d", GetInteger());
        break;
    case AT_FPOINT:
        std::snprintf(buffer, sizeof(buffer), "%f", double(GetFloat()));
        break;
    case AT_STRING: {
        const char* text = GetString();
        std::snprintf(buffer, sizeof(buffer), "\"%s\"", text ? text : "");
        break;
    }
    default:
        std::snprintf(buffer, sizeof(buffer), "unknown atomic type (%d)", int(atomicType));
        break;
    }
    return buffer;
}

const char* VNode::GetAtomicString(int type) {
    static const char* const names[] = {"none", "integer", "floating point", "string"};
    return type >= 0 && type < 4 ? names[type] : "unknown";
}
