// Parser of the configuration language: reads a file, in its text form or its pre-parsed binary
// form, into a tree of function scopes under a root named "GlobalScope"; and the literal-value
// readers it shares with other token readers.
#pragma once

#include "engine/config/FScope.h"
#include "engine/config/TBuf.h"
#include "engine/config/VNode.h"

#include <cstdint>

// "LALA" as one big-endian word; the binary form begins with it stored little-endian.
constexpr uint32_t PTREE_ID = 0x4C414C41u;
// Punctuation of the language; "/" starts a comment.
constexpr const char PTREE_PUNCTUATION[] = "#(,')';{}=-+&\"";

// Literal values read from a token buffer.
class StdParse {
public:
    // A quoted string or a number (a sign or a word starting with a digit or "."); null, with
    // nothing consumed, for anything else.
    static VNode* ParseAtomicVNode(TBuf* tbuf);
    // A number with its optional sign: hexadecimal (0x...), binary (...b), a float with a unit
    // suffix, a float with ".", or a decimal integer.
    static VNode* ParseNumericVNode(TBuf* tbuf);
};

class PTree {
public:
    static constexpr unsigned int kErrorBytes = 256;
    // Files being read at once: the outer file and its nested includes.
    static constexpr int kMaxIncludeDepth = 16;
    // Scopes nested in one another, across includes; deeper contents are skipped and reported.
    static constexpr int kMaxScopeDepth = 256;
    static constexpr unsigned int kBinaryHeaderBytes = 40;

    PTree();
    ~PTree();
    PTree(const PTree&) = delete;
    PTree& operator=(const PTree&) = delete;

    bool AddFile(const char* name);
    // Parses the file into `scope`, after what it already holds. False only when the file cannot
    // be read, is an unsupported binary version, or cannot be included (too deep, or a file that
    // is already being read); LastError says which. Syntax errors are reported and never fail.
    bool AddFileToScope(const char* name, FScope* scope);

    // The root, with its iterators reset.
    FScope* GetGlobalScope();
    const char* LastError() const { return lastError; }

    // Grammar of the text form, each on the current token buffer. ParseFunctionContents reads
    // up to a closing brace (0) or the end of the data (TBuf::TOKEN_END).
    int ParseFunctionContents(FScope* scope);
    void ParseFunctionConstruct(FScope* scope);
    void ParseVariable(FScope* scope);
    void ParseEnumeration(FScope* scope);
    void ParseFunctionArguments(FScope* scope);
    VNode* ParseVariableReference(FScope* scope);
    VNode* ParsePointerVNode(FScope* scope);
    void CheckLegalIdent(const char* name);
    int PeekPunctuation();

    // Reads one Contents record of the binary body into `parent` (defined with the binary reader).
    void BinReadFunctionContents(FScope* parent);
    // Copies `bytes` bytes of the binary body and advances; when fewer are left, reports
    // "Failed reading %d bytes from binary data", consumes nothing and zero-fills `out`. True when
    // copied.
    bool BinRead(void* out, unsigned int bytes);

private:
    void SetLastError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool ParseText(const char* text, unsigned int size, const char* name, FScope* scope);
    void ParseDirective(FScope* scope);
    // Arguments and then ";" or "{" contents for a function scope already set up.
    void ParseFunctionRest(FScope* function);
    // A value: atomic, "&" name, or a name whose value is copied; null when none.
    VNode* ParseValue(FScope* scope);
    void SkipContents();

    char lastError[kErrorBytes];
    FScope root;
    TBuf* tokenBuffers = nullptr;
    const uint8_t* binStart = nullptr;
    const uint8_t* binPosition = nullptr;
    uint32_t binLeft = 0;
    // Disc entries of the files being read, outermost first; a file found here is not read again.
    int32_t openEntries[kMaxIncludeDepth];
    int includeDepth = 0;
    // Scopes being read inside one another right now, by the text and the binary reader alike, so
    // that both stop at kMaxScopeDepth.
    int scopeDepth = 0;
};
