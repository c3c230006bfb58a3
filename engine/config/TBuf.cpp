// Tokenizer of the configuration language.
#include "engine/config/TBuf.h"

#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"
#include "host/os/ReportsHeard.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned int kMaxTokenLength = TBuf::kTokenBytes - 1;

// The texts expected are nearly all one punctuation character, which needs no string compare.
inline bool SameText(const char* token, const char* text) {
    if (token[0] != text[0]) return false;
    return text[0] == '\0' || std::strcmp(token + 1, text + 1) == 0;
}

} // namespace

TBuf::TBuf() {
    // Every buffer starts with all bytes ordinary: their flags are worked out once.
    static const auto kOrdinaryFlags = [] {
        std::array<uint8_t, 256> flags{};
        for (int c = 0; c < 256; ++c) flags[size_t(c)] = FlagsOf(c, TBUF_ORDINARY);
        return flags;
    }();
    std::memset(charTypes, TBUF_ORDINARY, sizeof(charTypes));
    std::memcpy(byteFlags, kOrdinaryFlags.data(), sizeof(byteFlags));
    token[0] = prevToken[0] = peekToken[0] = '\0';
}

uint8_t TBuf::FlagsOf(int c, uint8_t type) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    const bool comment = type == TBUF_COMMENT;
    uint8_t flags = 0;
    if (type == TBUF_ORDINARY && !blank) flags |= BYTE_WORD;
    if (type == TBUF_PUNCTUATION && !blank) flags |= BYTE_PUNCT;
    // A blank starting a token is skipped whatever its class, as it always has been.
    if (c == ' ' || (c == '\t' && !comment)) flags |= BYTE_SKIP;
    if (c == '\n' && !comment) flags |= BYTE_SKIP_LINE;
    if (c == '\r' && !comment) flags |= BYTE_SKIP_CR;
    if ((c == ' ' || c == '\t' || c == '\n') && !comment) flags |= BYTE_END;
    if (c == '\t' || c == '\n' || c == '\r') flags |= BYTE_CONSTANT_STOP;
    return flags;
}

void TBuf::SetByteFlags(int c) {
    byteFlags[c] = FlagsOf(c, charTypes[c]) | (c == uint8_t(terminator) ? BYTE_CONSTANT_STOP : 0);
}

TBuf::~TBuf() {
    active = false;
}

void TBuf::Setup(const char* text, unsigned bytes, const char* fileName, ErrorCallback errorCallback) {
    data = text;
    size = text ? bytes : 0;
    // The name is recorded with its CRC so that messages can show it; the CRC is the same one the
    // lower-case form gives.
    fileCRC = fileName ? CalcStrCRC(fileName, 0) : 0;
    position = 0;
    line = 1;
    column = 0;
    inComment = false;
    inConstant = false;
    peekState = PEEK_NONE;
    peekType = TOKEN_END;
    token[0] = prevToken[0] = peekToken[0] = '\0';
    callback = errorCallback ? errorCallback : DefaultError;
    active = true;
}

void TBuf::Done() {
    active = false;
}

void TBuf::SetCharType(const char* chars, TBufCharType type) {
    if (!chars) return;
    for (; *chars; ++chars) {
        const uint8_t c = uint8_t(*chars);
        charTypes[c] = uint8_t(type);
        SetByteFlags(c);
    }
}

void TBuf::ReadConstant(char quote) {
    inConstant = true;
    const char before = terminator;
    terminator = quote;
    SetByteFlags(uint8_t(before));
    SetByteFlags(uint8_t(quote));
}

int TBuf::ReadNext() {
    if (peekState == PEEK_READING) {
        peekState = PEEK_HELD;
        return ReadInto(peekToken);
    }
    std::swap(prevToken, token);
    return ReadInto(token);
}

int TBuf::ReadInto(char* target) {
    unsigned int length = 0;
    for (;;) {
        if (position >= size) {
            if (inConstant) {
                TokenError("reached end of data in string constant");
                // The constant is over with the data; later reads would only repeat the message.
                inConstant = false;
            }
            break;
        }
        if (!inConstant && !inComment) {
            // Blanks before the token, then a run of plain word bytes, then the byte after it:
            // these make up most of the text and follow the general rules below exactly. Locals,
            // since the stores into the token could otherwise be taken to change the members.
            const char* const text = data;
            const uint8_t* const flags = byteFlags;
            const uint32_t end = size;
            uint32_t at = position;
            uint32_t col = column;
            if (length == 0) {
                uint8_t f = 0;
                for (; at < end; ++at) {
                    f = flags[uint8_t(text[at])];
                    if (!(f & (BYTE_SKIP | BYTE_SKIP_LINE | BYTE_SKIP_CR))) break;
                    if (f & BYTE_SKIP) {
                        ++col;
                    } else if (f & BYTE_SKIP_LINE) {
                        col = 0;
                        ++line;
                    }
                }
                // Most tokens are one punctuation character. (A blank, the last byte looked at when
                // the data ends, is never punctuation.)
                if (f & BYTE_PUNCT) {
                    position = at + 1;
                    column = col + 1;
                    target[0] = text[at];
                    target[1] = '\0';
                    return TOKEN_PUNCT;
                }
            }
            const uint32_t room = kMaxTokenLength - length;
            const uint32_t limit = end - at > room ? at + room : end;
            const uint32_t from = at;
            char* out = target + length;
            // Four bytes a step while all four continue the word, then byte by byte.
            while (limit - at >= 4) {
                const uint8_t* const b = reinterpret_cast<const uint8_t*>(text + at);
                if (!(flags[b[0]] & flags[b[1]] & flags[b[2]] & flags[b[3]] & BYTE_WORD)) break;
                std::memcpy(out, b, 4);
                out += 4;
                at += 4;
            }
            for (; at < limit; ++at) {
                const char c = text[at];
                if (!(flags[uint8_t(c)] & BYTE_WORD)) break;
                *out++ = c;
            }
            length = unsigned(out - target);
            col += at - from;
            position = at;
            column = col;
            if (at >= end) continue;
            const uint8_t next = uint8_t(text[at]);
            const uint8_t f = flags[next];
            if (f & BYTE_PUNCT) {
                // Punctuation ends a word, or is the token itself.
                if (length > 0) break;
                position = at + 1;
                column = col + 1;
                target[0] = char(next);
                target[1] = '\0';
                return TOKEN_PUNCT;
            }
            if (length > 0 && (f & BYTE_END)) {
                // Taken with the word it ends.
                position = at + 1;
                if (next == '\n') {
                    column = 0;
                    ++line;
                } else {
                    column = col + 1;
                }
                break;
            }
        } else if (inComment) {
            // To the end of the line; carriage returns do not count as columns.
            uint32_t at = position;
            while (at < size && data[at] != '\n') {
                if (data[at] != '\r') ++column;
                ++at;
            }
            position = at;
            if (position >= size) continue;
        } else if (length < kMaxTokenLength) {
            // Inside a string constant every byte but the terminator, a newline, a carriage return
            // and a tab goes into the token as it is, a column each: the general rules below do
            // exactly that, a byte at a time.
            const char* const text = data;
            const uint8_t* const flags = byteFlags;
            const uint32_t room = kMaxTokenLength - length;
            const uint32_t limit = size - position > room ? position + room : size;
            uint32_t at = position;
            char* out = target + length;
            // Four bytes a step while none of them stops the constant, then byte by byte.
            while (limit - at >= 4) {
                const uint8_t* const b = reinterpret_cast<const uint8_t*>(text + at);
                if ((flags[b[0]] | flags[b[1]] | flags[b[2]] | flags[b[3]]) & BYTE_CONSTANT_STOP) break;
                std::memcpy(out, b, 4);
                out += 4;
                at += 4;
            }
            for (; at < limit; ++at) {
                const char c = text[at];
                if (flags[uint8_t(c)] & BYTE_CONSTANT_STOP) break;
                *out++ = c;
            }
            length = unsigned(out - target);
            column += at - position;
            position = at;
            if (position >= size) continue;
        }
        char c = data[position++];
        if (c == '\n') {
            column = 0;
            ++line;
            // Reported with the position of the line the constant runs on into.
            if (inConstant) TokenError("newline in string constant");
        } else if (c != '\r') {
            ++column;
        }

        if (!inConstant) {
            if (!inComment) {
                if (charTypes[uint8_t(c)] == TBUF_COMMENT) inComment = true;
            } else if (c == '\n') {
                inComment = false;
            }
        }
        if (inComment || c == '\r') continue;
        if (c == '\t') c = ' ';

        if (inConstant && c == terminator) inConstant = false;
        if (!inConstant) {
            if (c == ' ' || c == '\n') {
                if (length > 0) break;
                continue;
            }
            if (charTypes[uint8_t(c)] == TBUF_PUNCTUATION) {
                if (length > 0) {
                    // Back to the punctuation, so that the next read returns it. (A newline never
                    // gets here: it ends the word above.)
                    --position;
                    --column;
                    break;
                }
                target[0] = c;
                target[1] = '\0';
                return TOKEN_PUNCT;
            }
        }
        if (length == kMaxTokenLength) {
            TokenError("maximum token length [%d bytes] exceeded", int(kMaxTokenLength));
            continue;
        }
        target[length++] = c;
    }
    target[length] = '\0';
    return length > 0 ? TOKEN_WORD : TOKEN_END;
}

int TBuf::Accept(const char* text) {
    const int type = NextToken();
    if (type == TOKEN_END)
        EofError(text);
    else if (!SameText(token, text))
        TokenError("Expecting '%s' but found '%s'", text, token);
    return type;
}

void TBuf::Expect(const char* text) {
    if (!SameText(token, text)) TokenError("Expecting '%s' but found '%s'", text, token);
}

int TBuf::AcceptPunct() {
    const int type = NextToken();
    if (type == TOKEN_WORD)
        ExpectError("punctuation", token);
    else if (type == TOKEN_END)
        EofError("punctuation");
    return type;
}

int TBuf::AcceptIdent() {
    const int type = NextToken();
    if (type == TOKEN_PUNCT)
        ExpectError("identifier", token);
    else if (type == TOKEN_END)
        EofError("identifier");
    return type;
}

void TBuf::ExpectError(const char* what, const char* found) {
    TokenError("Expected %s but found '%s'", what, found);
}

void TBuf::EofError(const char* what) {
    TokenError("Expected %s but reached end of data", what);
}

void TBuf::TokenError(const char* format, ...) {
    // The default callback only reports: with nobody reading the reports, nothing is formatted.
    if (callback == DefaultError && !host::os::ReportsHeard()) return;
    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    (callback ? callback : DefaultError)(InvertCRC(fileCRC), column, line, message);
}

void TBuf::DefaultError(const char* file, unsigned column, unsigned line, const char* message) {
    host::os::Report("%s(%d): Error! (col %d) %s\n", file ? file : "<unknown>", int(line), int(column),
                     message);
}
