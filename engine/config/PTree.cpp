// Parser of the configuration language's text form, the choice between text and binary form, and
// the literal-value readers.
//
// Every error is reported through the token buffer and parsing goes on with the next token; each
// rule consumes at least one token before it loops, so any input ends. Nesting is bounded twice so
// that no input can exhaust the stack: scopes inside scopes (kMaxScopeDepth) and files including
// files (kMaxIncludeDepth, with a file that is already being read refused at once).
#include "engine/config/PTree.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "host/os/OS.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned int kInclude = CalcLowerCRC("include", 0);
constexpr unsigned int kLog = CalcLowerCRC("log", 0);
// A directive known only by this CRC: "(" name ")", the name looked up in the current scope.
constexpr unsigned int kLookupDirective = 0x8D39DDCBu;

// Most texts compared are one character long; those need no string compare.
inline bool IsText(const char* token, const char* text) {
    if (text[0] && !text[1]) return token[0] == text[0] && !token[1];
    return std::strcmp(token, text) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Unit suffixes of numbers, case-sensitive: "m" is milli, "M" mega.
bool UnitFactor(char c, float& factor) {
    switch (c) {
    case '%':
        factor = 0.01f;
        return true;
    case 'k':
        factor = 1000.0f;
        return true;
    case 'M':
        factor = 1000000.0f;
        return true;
    case 'G':
        factor = 1000000000.0f;
        return true;
    case 'T':
        factor = 1000000000000.0f;
        return true;
    case 'd':
        factor = 0.1f;
        return true;
    case 'c':
        factor = 0.01f;
        return true;
    case 'm':
        factor = 0.001f;
        return true;
    case 'u':
        factor = 0.000001f;
        return true;
    case 'n':
        factor = 0.000000001f;
        return true;
    case 'p':
        factor = 0.000000000001f;
        return true;
    default:
        return false;
    }
}

// The leading decimal digits as an integer (0 when none). Wraps instead of overflowing, so that
// long digit runs give a defined value.
int32_t LeadingInteger(const char* text) {
    uint32_t value = 0;
    for (; IsDigit(*text); ++text) value = value * 10u + uint32_t(*text - '0');
    return int32_t(value);
}

// atof of a token, with the common plain decimals ("1234.5625", ".25", "7") converted directly:
// up to 19 significant digits below 2^53 and at most 22 after the point give an exact integer
// divided by an exact power of ten, which is the correctly rounded value atof gives too. Anything
// else (exponents, long mantissas, words atof reads otherwise) goes to atof.
double ParseDecimal(const char* text) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t mantissa = 0;
    int digits = 0;   // significant digits, leading zeros not counted
    int fraction = 0; // digits after the point, leading zeros counted
    const char* at = text;
    // Leading zeros, before and after the point, leave the mantissa at zero and count no digit.
    while (*at == '0') ++at;
    bool any = at != text;
    for (; IsDigit(*at); ++at) {
        if (++digits > 19) return std::atof(text);
        mantissa = mantissa * 10u + uint64_t(*at - '0');
    }
    any = any || digits > 0;
    if (*at == '.') {
        ++at;
        if (mantissa == 0) {
            const char* zeros = at;
            while (*at == '0') ++at;
            fraction = int(at - zeros);
            any = any || fraction > 0;
        }
        for (; IsDigit(*at); ++at) {
            if (++digits > 19) return std::atof(text);
            mantissa = mantissa * 10u + uint64_t(*at - '0');
            ++fraction;
            any = true;
        }
    }
    // An exponent, or no digits at all (atof may still read "inf" or "nan"), is atof's to read.
    if (!any || *at == 'e' || *at == 'E') return std::atof(text);
    if (mantissa > (uint64_t(1) << 53) || fraction > 22) return std::atof(text);
    return double(mantissa) / kPowers[fraction];
}

// Single precision of a parsed number; beyond its range the result is an infinity rather than a
// conversion the language leaves undefined.
float ToFloat(double value) {
    if (value > double(FLT_MAX)) return HUGE_VALF;
    if (value < -double(FLT_MAX)) return -HUGE_VALF;
    return float(value);
}

// New value nodes; null when the pools are out of storage, which callers take as no value.
VNode* NewInteger(int value) {
    VNode* node = new VNode;
    if (node) node->SetupInteger(value);
    return node;
}

VNode* NewFloat(float value) {
    VNode* node = new VNode;
    if (node) node->SetupFloat(value);
    return node;
}

VNode* NewString(const char* text) {
    VNode* node = new VNode;
    if (node) node->SetupString(text);
    return node;
}

uint32_t LoadLittle32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

// ---- Literal values ---------------------------------------------------------------------------

VNode* StdParse::ParseAtomicVNode(TBuf* tbuf) {
    const int type = tbuf->PeekToken();
    const char first = tbuf->PeekText()[0];
    if (type == TBuf::TOKEN_PUNCT) {
        if (first == '"' || first == '\'') {
            const char quote[2] = {first, '\0'};
            tbuf->NextToken();
            tbuf->ReadConstant(first);
            switch (tbuf->NextToken()) {
            case TBuf::TOKEN_WORD: {
                VNode* node = NewString(tbuf->Token());
                tbuf->Accept(quote);
                return node;
            }
            case TBuf::TOKEN_PUNCT:
                return NewString(""); // the closing quote: empty text
            default:
                host::os::Report("Unexpected return code\n");
                return NewString("");
            }
        }
        if (first == '+' || first == '-') return ParseNumericVNode(tbuf);
        return nullptr;
    }
    if (type == TBuf::TOKEN_WORD && (IsDigit(first) || first == '.')) return ParseNumericVNode(tbuf);
    return nullptr;
}

VNode* StdParse::ParseNumericVNode(TBuf* tbuf) {
    bool negative = false;
    int type = tbuf->NextToken();
    if (type == TBuf::TOKEN_PUNCT && (IsText(tbuf->Token(), "+") || IsText(tbuf->Token(), "-"))) {
        negative = IsText(tbuf->Token(), "-");
        // Only a word is taken as the number, so that the punctuation after a lone sign stays
        // for the construct around it.
        if (tbuf->PeekToken() != TBuf::TOKEN_WORD) {
            tbuf->TokenError("Numeric value required");
            return NewInteger(0);
        }
        type = tbuf->NextToken();
    }

    const char* text = tbuf->Token();
    const std::size_t length = std::strlen(text);
    const double sign = negative ? -1.0 : 1.0;
    float factor = 1.0f;
    uint32_t value = 0;

    if (length > 2 && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t weight = 1;
        for (std::size_t i = length; i-- > 2; weight *= 16u) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                tbuf->TokenError("Invalid character in hexadecimal number");
            else
                value += uint32_t(digit) * weight;
        }
    } else if (length > 1 && UnitFactor(text[length - 1], factor)) {
        // atof stops at the suffix.
        return NewFloat(ToFloat(double(factor) * (sign * ParseDecimal(text))));
    } else if (std::strchr(text, '.')) {
        return NewFloat(ToFloat(sign * ParseDecimal(text)));
    } else if (length > 1 && (text[length - 1] == 'b' || text[length - 1] == 'B')) {
        uint32_t weight = 1;
        for (std::size_t i = length - 1; i-- > 0; weight <<= 1) {
            if (text[i] == '1')
                value += weight;
            else if (text[i] != '0')
                tbuf->TokenError("Invalid character in binary number");
        }
    } else {
        if (!IsDigit(text[0])) tbuf->TokenError("Invalid numeric value");
        value = uint32_t(LeadingInteger(text));
    }
    // Negated as unsigned: the most negative integer stays itself instead of overflowing.
    return NewInteger(int32_t(negative ? 0u - value : value));
}

// ---- Files ------------------------------------------------------------------------------------

PTree::PTree() {
    lastError[0] = '\0';
    root.Setup(nullptr, "GlobalScope", 0);
}

PTree::~PTree() {
    lastError[0] = '\0';
    root.Close();
}

bool PTree::AddFile(const char* name) {
    return AddFileToScope(name, &root);
}

FScope* PTree::GetGlobalScope() {
    root.InitIterators();
    return &root;
}

void PTree::SetLastError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(lastError, sizeof(lastError), format, args);
    va_end(args);
}

bool PTree::AddFileToScope(const char* name, FScope* scope) {
    if (!name) name = "";
    if (!scope) scope = &root;
    if (includeDepth >= kMaxIncludeDepth) {
        SetLastError("Unable to read '%s': files nested deeper than %d", name, kMaxIncludeDepth);
        return false;
    }

    KedoFile file(name, "rb");
    const int32_t entry = file.GetEntry();
    if (entry < 0) {
        SetLastError("Unable to open file '%s'", name);
        return false;
    }
    // A file that includes itself, directly or through others, would never end.
    for (int i = 0; i < includeDepth; ++i) {
        if (openEntries[i] == entry) {
            SetLastError("Unable to read '%s': the file is already being read", name);
            return false;
        }
    }
    const int size = file.Size();
    if (size <= 0) return true;

    // The file's own buffer is read in place; it stays until this file is done, and an include
    // opens its own file on top of it.
    const uint8_t* bytes = file.GetData();
    const unsigned int length = unsigned(size);

    openEntries[includeDepth++] = entry;
    bool result = true;
    if (length >= kBinaryHeaderBytes && LoadLittle32(bytes) == PTREE_ID) {
        if (LoadLittle32(bytes + 4) != 1) {
            SetLastError("Unsupported binary PTree type '%s'", name);
            result = false;
        } else {
            const uint8_t* savedStart = binStart;
            const uint8_t* savedPosition = binPosition;
            const uint32_t savedLeft = binLeft;
            binStart = binPosition = bytes + kBinaryHeaderBytes;
            binLeft = length - kBinaryHeaderBytes;
            BinReadFunctionContents(scope);
            binStart = savedStart;
            binPosition = savedPosition;
            binLeft = savedLeft;
        }
    } else {
        ParseText(reinterpret_cast<const char*>(bytes), length, name, scope);
    }
    --includeDepth;
    return result;
}

bool PTree::BinRead(void* out, unsigned int bytes) {
    if (bytes > binLeft) {
        host::os::Report("Failed reading %d bytes from binary data\n", int(bytes));
        // The field reads as zero rather than as whatever the caller's storage held.
        std::memset(out, 0, bytes);
        return false;
    }
    std::memcpy(out, binPosition, bytes);
    binPosition += bytes;
    binLeft -= bytes;
    return true;
}

bool PTree::ParseText(const char* text, unsigned int size, const char* name, FScope* scope) {
    // The buffer lives while its file is parsed; includes stack theirs above it.
    TBuf tbuf;
    tbuf.SetLink(tokenBuffers);
    tokenBuffers = &tbuf;
    tbuf.Setup(text, size, name, nullptr);
    tbuf.SetCharType(PTREE_PUNCTUATION, TBUF_PUNCTUATION);
    tbuf.SetCharType("/", TBUF_COMMENT);
    // A stray closing brace at the top level ends one round; the next one goes on after it.
    while (ParseFunctionContents(scope) != TBuf::TOKEN_END) {
    }
    tbuf.Done();
    tokenBuffers = tbuf.GetLink();
    return true;
}

// ---- Grammar ----------------------------------------------------------------------------------

int PTree::ParseFunctionContents(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    for (;;) {
        switch (tbuf->PeekToken()) {
        case TBuf::TOKEN_END:
            tbuf->NextToken();
            return TBuf::TOKEN_END;
        case TBuf::TOKEN_PUNCT:
            if (IsText(tbuf->PeekText(), "#")) {
                tbuf->NextToken();
                ParseDirective(scope);
                break;
            }
            // Any other punctuation here is taken as the closing brace.
            tbuf->Accept("}");
            return 0;
        case TBuf::TOKEN_WORD:
            ParseFunctionConstruct(scope);
            break;
        default:
            host::os::Report("Missing case\n");
            tbuf->NextToken();
            return TBuf::TOKEN_END;
        }
    }
}

void PTree::ParseDirective(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    if (tbuf->AcceptIdent() != TBuf::TOKEN_WORD) return;
    const unsigned int crc = CalcLowerCRC(tbuf->Token(), 0);

    if (crc == kInclude || crc == kLog) {
        // A double-quoted constant: the file name, or a message that is not shown.
        if (tbuf->PeekToken() != TBuf::TOKEN_PUNCT || !IsText(tbuf->PeekText(), "\"")) {
            tbuf->Accept("\"");
            return;
        }
        tbuf->NextToken();
        tbuf->ReadConstant('"');
        char text[TBuf::kTokenBytes] = "";
        const int type = tbuf->NextToken();
        if (type == TBuf::TOKEN_END) return;
        if (type == TBuf::TOKEN_WORD) {
            std::memcpy(text, tbuf->Token(), std::strlen(tbuf->Token()) + 1);
            tbuf->Accept("\"");
        }
        if (crc == kInclude && !AddFileToScope(text, scope))
            tbuf->TokenError("#include error : %s", lastError);
    } else if (crc == kLookupDirective) {
        tbuf->Accept("(");
        if (tbuf->AcceptIdent() == TBuf::TOKEN_WORD)
            scope->FindVariableInScope(CalcLowerCRC(tbuf->Token(), 0));
        tbuf->Accept(")");
    } else {
        tbuf->TokenError("Unknown pre-processor directive '%s'", tbuf->Token());
    }
}

void PTree::ParseFunctionConstruct(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    tbuf->NextToken(); // the name
    if (PeekPunctuation() != TBuf::TOKEN_PUNCT) return;

    const char* next = tbuf->PeekText();
    if (IsText(next, "=")) {
        ParseVariable(scope);
    } else if (IsText(next, "{")) {
        if (!IsText(tbuf->Token(), "enum")) tbuf->ExpectError("enum", tbuf->Token());
        ParseEnumeration(scope);
    } else if (IsText(next, "(")) {
        const char* name = tbuf->Token();
        const unsigned int crc = CalcLowerCRC(name, unsigned(std::strlen(name)), 0);
        if (!FScope::IsLegalIdent(name, crc)) tbuf->TokenError("Illegal identifier name '%s'", name);
        if (FScope* function = new (false) FScope) {
            function->SetupNamed(scope, name, crc);
            ParseFunctionRest(function);
            // The parent holds the scope now.
            function->Release();
        } else {
            // Without storage the construct is still read, into a scope of its own that is dropped.
            FScope spare;
            spare.Setup(nullptr, tbuf->Token(), 0);
            ParseFunctionRest(&spare);
        }
    } else {
        tbuf->ExpectError("function scope construct", next);
    }
}

void PTree::ParseFunctionRest(FScope* function) {
    TBuf* tbuf = tokenBuffers;
    ParseFunctionArguments(function);
    const int type = tbuf->NextToken();
    if (type == TBuf::TOKEN_PUNCT && IsText(tbuf->Token(), ";")) return;
    if (type == TBuf::TOKEN_PUNCT && IsText(tbuf->Token(), "{")) {
        if (scopeDepth >= kMaxScopeDepth) {
            tbuf->TokenError("Scopes nested deeper than %d: contents skipped", kMaxScopeDepth);
            SkipContents();
        } else {
            ++scopeDepth;
            if (ParseFunctionContents(function) == TBuf::TOKEN_END) tbuf->EofError("'}'");
            --scopeDepth;
        }
    } else if (type == TBuf::TOKEN_END) {
        tbuf->EofError("'{' or ';'");
    } else {
        tbuf->ExpectError("'{' or ';'", tbuf->Token());
    }
}

void PTree::SkipContents() {
    TBuf* tbuf = tokenBuffers;
    for (int depth = 1;;) {
        const int type = tbuf->NextToken();
        if (type == TBuf::TOKEN_END) {
            tbuf->EofError("'}'");
            return;
        }
        if (type != TBuf::TOKEN_PUNCT) continue;
        const char c = tbuf->Token()[0];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return;
        } else if (c == '"' || c == '\'') {
            // Braces inside quoted text do not count.
            tbuf->ReadConstant(c);
            if (tbuf->NextToken() == TBuf::TOKEN_WORD) tbuf->NextToken();
        }
    }
}

VNode* PTree::ParseValue(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    VNode* node = StdParse::ParseAtomicVNode(tbuf);
    if (!node) {
        const int type = tbuf->PeekToken();
        if (type == TBuf::TOKEN_PUNCT && IsText(tbuf->PeekText(), "&")) {
            node = ParsePointerVNode(scope);
        } else if (type == TBuf::TOKEN_WORD) {
            node = ParseVariableReference(scope);
        } else {
            if (type == TBuf::TOKEN_END) tbuf->EofError("data value");
            return nullptr;
        }
    }
    if (node) PeekPunctuation();
    return node;
}

void PTree::ParseVariable(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    char name[TBuf::kTokenBytes];
    std::memcpy(name, tbuf->Token(), std::strlen(tbuf->Token()) + 1);
    CheckLegalIdent(name);
    tbuf->Accept("=");

    VNode* value = ParseValue(scope);
    if (!value) {
        tbuf->ExpectError("variable value", tbuf->Token());
        tbuf->Accept(";");
        return;
    }
    if (VNode* variable = scope->FindVariableInScope(CalcLowerCRC(name, 0))) {
        if (variable->GetAtomicType() != value->GetAtomicType())
            tbuf->TokenError("Atomic type of '%s' is different to previous definition", name);
        // Redefined in place, so pointers to the variable see the new value.
        variable->SetupVariable(name, value);
    } else if (VNode* added = new VNode) {
        added->SetupVariable(name, value);
        scope->AddVariable(added);
    } else {
        delete value;
    }
    tbuf->Accept(";");
}

void PTree::ParseEnumeration(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    tbuf->Accept("{");
    int32_t counter = 0;
    do {
        tbuf->AcceptIdent();
        char name[TBuf::kTokenBytes];
        std::memcpy(name, tbuf->Token(), std::strlen(tbuf->Token()) + 1);
        CheckLegalIdent(name);
        tbuf->AcceptPunct();
        if (IsText(tbuf->Token(), "=")) {
            VNode* value = ParseValue(scope);
            if (!value) {
                tbuf->ExpectError("integer value", tbuf->Token());
            } else if (value->GetAtomicType() != VNode::AT_INTEGER) {
                tbuf->ExpectError("integer value", tbuf->PrevToken());
                delete value;
            } else {
                counter = value->GetInteger();
                delete value;
                tbuf->AcceptPunct();
            }
        }
        VNode* number = NewInteger(counter);
        if (VNode* item = number ? new VNode : nullptr) {
            item->SetupVariable(name, number);
            scope->AddVariable(item);
        } else {
            delete number;
        }
        counter = int32_t(uint32_t(counter) + 1u); // wraps past the largest integer
    } while (IsText(tbuf->Token(), ","));
    tbuf->Expect("}");
    tbuf->Accept(";");
}

void PTree::ParseFunctionArguments(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    bool first = true;
    do {
        tbuf->AcceptPunct(); // "(" the first time, then each ","
        if (VNode* value = ParseValue(scope)) {
            if (value->GetNodeType() == VNode::VT_POINTER) {
                // Arguments keep the value, not the link.
                scope->AddArgument(new VNode(*value));
                delete value;
            } else {
                scope->AddArgument(value);
            }
        } else if (!first) {
            tbuf->ExpectError("function argument", tbuf->Token());
        }
        first = false;
    } while (tbuf->PeekToken() == TBuf::TOKEN_PUNCT && IsText(tbuf->PeekText(), ","));
    tbuf->Accept(")");
}

VNode* PTree::ParseVariableReference(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    tbuf->NextToken();
    const VNode* variable = scope->FindVariableVisible(CalcLowerCRC(tbuf->Token(), 0));
    if (!variable) {
        tbuf->TokenError("'%s' : undeclared identifier", tbuf->Token());
        return nullptr;
    }
    return new VNode(*variable);
}

VNode* PTree::ParsePointerVNode(FScope* scope) {
    TBuf* tbuf = tokenBuffers;
    tbuf->Accept("&");
    if (tbuf->AcceptIdent() != TBuf::TOKEN_WORD) return nullptr;
    VNode* variable = scope->FindVariableVisible(CalcLowerCRC(tbuf->Token(), 0));
    if (!variable) {
        tbuf->TokenError("'%s' : undeclared identifier", tbuf->Token());
        return nullptr;
    }
    VNode* node = new VNode;
    if (node) node->SetupPointer(variable);
    return node;
}

void PTree::CheckLegalIdent(const char* name) {
    if (!FScope::IsLegalIdent(name)) tokenBuffers->TokenError("Illegal identifier name '%s'", name);
}

int PTree::PeekPunctuation() {
    TBuf* tbuf = tokenBuffers;
    const int type = tbuf->PeekToken();
    if (type == TBuf::TOKEN_WORD)
        tbuf->ExpectError("punctuation", tbuf->PeekText());
    else if (type == TBuf::TOKEN_END)
        tbuf->EofError("punctuation");
    return type;
}
