// Tokenizer of the configuration language: splits text held in memory into words and
// single-character punctuation, keeps line and column for messages and holds back one token for
// look-ahead. It knows nothing of the grammar: the parser sets the character classes and switches
// it into constant mode after an opening quote.
#pragma once

#include <cstdint>

enum TBufCharType {
    TBUF_ORDINARY = 0,
    TBUF_PUNCTUATION = 1,
    TBUF_COMMENT = 2,
};

class TBuf {
public:
    // Token types returned by the reading operations.
    enum TokenType : int {
        TOKEN_WORD = 0,
        TOKEN_PUNCT = 1,
        TOKEN_END = 2,
    };

    static constexpr unsigned int kTokenBytes = 256; // 255 characters and the terminator
    static constexpr unsigned int kMessageBytes = 1024;

    // Receives every error. `file` is the text recorded for the file name, or null.
    using ErrorCallback = void (*)(const char* file, unsigned column, unsigned line, const char* message);

    TBuf();
    ~TBuf();
    TBuf(const TBuf&) = delete;
    TBuf& operator=(const TBuf&) = delete;

    // Starts reading `data` (not owned, not terminated) from its first byte. The character classes
    // stay as they were set. A null callback means DefaultError.
    void Setup(const char* data, unsigned size, const char* fileName, ErrorCallback callback);
    void Done();
    bool IsActive() const { return active; }

    void SetCharType(const char* chars, TBufCharType type);
    // The next read returns everything up to `terminator` as one word; the terminator itself
    // comes back as the read after it (at once when the constant is empty).
    void ReadConstant(char terminator);

    // Reads the next token into Token(); returns its type.
    int NextToken() {
        if (peekState != PEEK_HELD) return ReadNext();
        // previous = current, current = held back; the old previous slot takes the next peek.
        peekState = PEEK_NONE;
        char* const free = prevToken;
        prevToken = token;
        token = peekToken;
        peekToken = free;
        return peekType;
    }
    // Reads the next token without consuming it; repeated calls return the same token, whose text
    // is PeekText().
    int PeekToken() {
        if (peekState != PEEK_HELD) {
            peekState = PEEK_READING;
            peekType = NextToken();
        }
        return peekType;
    }

    // Each reads (or for Expect, checks) a token, reports what does not fit and returns the type
    // of the token read; the caller goes on whatever came.
    int Accept(const char* text);
    void Expect(const char* text);
    int AcceptPunct();
    int AcceptIdent();

    void ExpectError(const char* what, const char* found);
    void EofError(const char* what);
    // printf rules; longer messages are cut to the message buffer.
    void TokenError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints "<file>(<line>): Error! (col <column>) <message>" to the debug output.
    static void DefaultError(const char* file, unsigned column, unsigned line, const char* message);

    const char* Token() const { return token; }
    const char* PrevToken() const { return prevToken; }
    const char* PeekText() const { return peekToken; }
    unsigned int GetLine() const { return line; }
    unsigned int GetColumn() const { return column; }
    unsigned int GetFileCRC() const { return fileCRC; }

    // The enclosing buffer: the parser stacks one buffer per file being read.
    TBuf* GetLink() const { return link; }
    void SetLink(TBuf* next) { link = next; }

private:
    enum PeekState : int { PEEK_NONE = 0, PEEK_READING = 1, PEEK_HELD = 2 };

    // Byte flags, kept with the classes (SetCharType) so that the common bytes are taken without
    // the general rules, which they follow exactly.
    enum ByteFlag : uint8_t {
        // Simply continues a word: ordinary class, not a blank.
        BYTE_WORD = 1,
        // A punctuation token: punctuation class, not a blank.
        BYTE_PUNCT = 2,
        // Skipped before a token, a column each: a blank, or a tab not of the comment class.
        BYTE_SKIP = 4,
        // Skipped before a token as a new line: a newline not of the comment class.
        BYTE_SKIP_LINE = 8,
        // Skipped before a token without a column: a carriage return not of the comment class.
        BYTE_SKIP_CR = 16,
        // Ends a word and is taken with it: a blank, tab or newline not of the comment class.
        BYTE_END = 32,
        // Not simply part of a string constant: a tab, newline or carriage return, or the constant's
        // terminator (the last one given).
        BYTE_CONSTANT_STOP = 64,
    };
    static uint8_t FlagsOf(int c, uint8_t type);
    void SetByteFlags(int c);

    // The read that NextToken does when no token is held back.
    int ReadNext();
    int ReadInto(char* target);

    bool active = false;
    int peekState = PEEK_NONE;
    const char* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    bool inComment = false;
    bool inConstant = false;
    char terminator = 0;
    uint32_t fileCRC = 0;
    int peekType = TOKEN_END;
    uint32_t column = 0;
    uint32_t line = 1;
    uint8_t charTypes[256];
    uint8_t byteFlags[256];
    ErrorCallback callback = nullptr;
    // The three token texts; their roles rotate instead of their bytes being copied.
    char texts[3][kTokenBytes];
    char* token = texts[0];
    char* prevToken = texts[1];
    char* peekToken = texts[2];
    TBuf* link = nullptr;
};
