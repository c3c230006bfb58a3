// Text listing of a scope tree.
#include "engine/config/ScopePrinter.h"

#include "engine/config/FScope.h"
#include "engine/config/VNode.h"
#include "engine/core/KedoCRC.h"

#include <cstdio>
#include <cstring>

namespace {

// The atomic node behind a value, or null. Reading the node types directly (rather than through
// GetInteger and its kin) keeps a listing free of the messages those print for a mismatch; the
// walk is bounded because pointers can form a cycle.
const VNode* Resolve(const VNode* node) {
    for (int i = 0; node && i <= VNode::kMaxFollow; ++i) {
        switch (node->GetNodeType()) {
        case VNode::VT_INTEGER:
        case VNode::VT_FPOINT:
        case VNode::VT_STRING:
            return node;
        case VNode::VT_VARIABLE:
            node = node->GetVariableValue();
            break;
        case VNode::VT_POINTER:
            node = node->GetPointerTarget();
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

void Indent(int depth, std::string& out) {
    out.append(size_t(depth > 0 ? depth : 0) * 2, ' ');
}

} // namespace

void ScopePrinter::AppendName(unsigned int crc, std::string& out) {
    if (const char* text = InvertStrID(crc)) {
        out += text;
        return;
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "#%08X", crc);
    out += hex;
}

void ScopePrinter::AppendFloat(float value, std::string& out) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    out += text;
    // Marks the value as a float where %g would make it read as an integer (2000 -> 2000.0).
    if (!std::strpbrk(text, ".e") && !std::strstr(text, "inf") && !std::strstr(text, "nan")) out += ".0";
}

void ScopePrinter::AppendQuoted(const char* text, std::string& out) {
    out += '"';
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\\' || *c == '"') out += '\\';
        out += *c;
    }
    out += '"';
}

void ScopePrinter::AppendValue(const VNode* node, std::string& out) {
    const VNode* atom = Resolve(node);
    if (!atom) {
        out += "none";
        return;
    }
    switch (atom->GetNodeType()) {
    case VNode::VT_INTEGER:
        out += std::to_string(atom->GetInteger());
        break;
    case VNode::VT_FPOINT:
        AppendFloat(atom->GetFloat(), out);
        break;
    default:
        AppendQuoted(atom->GetString(), out);
        break;
    }
}

void ScopePrinter::Print(const FScope& scope, std::string& out, int depth) {
    Indent(depth, out);
    AppendName(scope.GetNameCRC(), out);
    out += '(';
    const char* separator = "";
    for (const FScope::ListNode* arg = scope.GetArguments().GetFirst(); arg; arg = arg->GetNext()) {
        out += separator;
        AppendValue(arg->GetValue(), out);
        separator = ", ";
    }
    out += ')';

    const FScope::ListNode* variable = scope.GetVariables().GetFirst();
    const FScope* child = scope.GetChild();
    if (!variable && !child) {
        out += '\n';
        return;
    }
    out += " {\n";
    for (; variable; variable = variable->GetNext()) {
        Indent(depth + 1, out);
        const VNode* node = variable->GetValue();
        if (const char* name = node ? node->GetVariableName() : nullptr)
            out += name;
        else
            AppendName(node ? node->GetVariableCrc() : 0, out);
        out += " = ";
        AppendValue(node, out);
        out += '\n';
    }
    for (; child; child = child->GetSibling()) Print(*child, out, depth + 1);
    Indent(depth, out);
    out += "}\n";
}
