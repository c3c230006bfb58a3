// Typed value of the configuration language.
#include "engine/config/VNode.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

namespace {

char* CopyText(const char* text) {
    if (!text) text = "";
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

KedoAllocator* Pool() {
    static KedoAllocator* const pool = KedoAllocator::GetTempAllocator(256, int(sizeof(VNode)));
    return pool;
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
    Clear();
}

void VNode::SetupInteger(int number) {
    Clear();
    nodeType = VT_INTEGER;
    atomicType = AT_INTEGER;
    value.integer = number;
}

void VNode::SetupFloat(float number) {
    Clear();
    nodeType = VT_FPOINT;
    atomicType = AT_FPOINT;
    value.fpoint = number;
}

void VNode::SetupString(const char* text) {
    Clear();
    nodeType = VT_STRING;
    atomicType = AT_STRING;
    value.text = CopyText(text);
    crc = CalcLowerCRC(value.text, 0);
}

void VNode::SetupVariable(const char* name, VNode* node) {
    // The name may be this node's own and the value may already be its own, so both are taken
    // before clearing.
    char* copy = CopyText(name);
    if (node == variableValue) variableValue = nullptr;
    Clear();
    nodeType = VT_VARIABLE;
    atomicType = node ? node->atomicType : AT_NONE;
    value.text = copy;
    crc = CalcLowerCRC(copy, 0);
    variableValue = node;
}

void VNode::SetupPointer(VNode* target) {
    Clear();
    nodeType = VT_POINTER;
    atomicType = target ? target->atomicType : AT_NONE;
    value.target = target;
}

void VNode::Clear() {
    switch (nodeType) {
    case VT_NONE:
    case VT_INTEGER:
    case VT_FPOINT:
    case VT_POINTER:
        break;
    case VT_STRING:
        delete[] value.text;
        break;
    case VT_VARIABLE:
        delete[] value.text;
        delete variableValue;
        variableValue = nullptr;
        break;
    default:
        host::os::Report("Missing case\n");
        break;
    }
    nodeType = VT_NONE;
    atomicType = AT_NONE;
    value.integer = 0;
    crc = 0;
}

const VNode* VNode::Resolve() const {
    const VNode* node = this;
    for (int step = 0; step < kMaxFollow; ++step) {
        const VNode* next = node->nodeType == VT_VARIABLE  ? node->variableValue
                            : node->nodeType == VT_POINTER ? node->value.target
                                                           : nullptr;
        if (!next) return node;
        node = next;
    }
    return node;
}

int VNode::GetInteger() const {
    const VNode* node = Resolve();
    if (node->nodeType == VT_INTEGER) return node->value.integer;
    host::os::Report("Unknown integer node type (%d)\n", int(node->nodeType));
    return 0;
}

float VNode::GetFloat() const {
    const VNode* node = Resolve();
    if (node->nodeType == VT_FPOINT) return node->value.fpoint;
    host::os::Report("Unknown fpoint node type (%d)\n", int(node->nodeType));
    return 0.0f;
}

const char* VNode::GetString() const {
    const VNode* node = Resolve();
    if (node->nodeType == VT_STRING) return node->value.text;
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
