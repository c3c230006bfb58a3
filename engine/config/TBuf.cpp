// Tokenizer of the configuration language.
#include "engine/config/TBuf.h"

#include "engine/core/KedoCRC.h"
#include "host/os/OS.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned int kMaxTokenLength = TBuf::kTokenBytes - 1;

} // namespace

TBuf::TBuf() {
    std::memset(charTypes, TBUF_ORDINARY, sizeof(charTypes));
    for (int c = 0; c < 256; ++c) wordByte[c] = c != ' ' && c != '\t' && c != '\n' && c != '\r';
    token[0] = prevToken[0] = peekToken[0] = '\0';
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
        wordByte[c] = type == TBUF_ORDINARY && c != ' ' && c != '\t' && c != '\n' && c != '\r';
    }
}

void TBuf::ReadConstant(char quote) {
    inConstant = true;
    terminator = quote;
}

int TBuf::NextToken() {
    if (peekState == PEEK_HELD) {
        // previous = current, current = held back; the old previous slot takes the next peek.
        peekState = PEEK_NONE;
        char* const free = prevToken;
        prevToken = token;
        token = peekToken;
        peekToken = free;
        return peekType;
    }
    if (peekState == PEEK_READING) {
        peekState = PEEK_HELD;
        return ReadInto(peekToken);
    }
    std::swap(prevToken, token);
    return ReadInto(token);
}

int TBuf::PeekToken() {
    if (peekState != PEEK_HELD) {
        peekState = PEEK_READING;
        peekType = NextToken();
    }
    return peekType;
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
            // Runs of plain word bytes and of blanks, which make up most of the text, go at once;
            // they follow the general rules below exactly.
            uint32_t at = position;
            if (length == 0)
                while (at < size && data[at] == ' ') ++at;
            while (at < size && length < kMaxTokenLength && wordByte[uint8_t(data[at])])
                target[length++] = data[at++];
            column += at - position;
            position = at;
            if (position >= size) continue;
            // Punctuation after the run ends a word, or is the token itself.
            const uint8_t next = uint8_t(data[position]);
            if (charTypes[next] == TBUF_PUNCTUATION && next != ' ' && next != '\t' && next != '\n' &&
                next != '\r') {
                if (length > 0) break;
                ++position;
                ++column;
                target[0] = char(next);
                target[1] = '\0';
                return TOKEN_PUNCT;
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
    else if (std::strcmp(token, text) != 0)
        TokenError("Expecting '%s' but found '%s'", text, token);
    return type;
}

void TBuf::Expect(const char* text) {
    if (std::strcmp(token, text) != 0) TokenError("Expecting '%s' but found '%s'", text, token);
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
