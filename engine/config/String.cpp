// Shared string records: the text lives in the engine heap, the record in the global heap.
#include "engine/config/String.h"

#include <cstring>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"

namespace {
// What a record shows when its buffer could not be allocated; never written to nor freed.
char sEmptyText[1] = {0};
} // namespace

String::Record* String::MakeRecord(const char* text, unsigned int length, unsigned int capacity,
                                   unsigned int crc) {
    Record* record = new Record{true, 1, static_cast<char*>(KedoMalloc(capacity)), crc, length, capacity};
    if (!record->text) {
        *record = Record{false, 1, sEmptyText, 0, 0, 0};
        return record;
    }
    if (length) std::memcpy(record->text, text, length);
    record->text[length] = 0;
    return record;
}

void String::Drop(Record* record) {
    if (--record->references) return;
    if (record->ownsText) KedoFree(record->text);
    delete record;
}

String::String() : mRecord(MakeRecord("", 0, 1, 0)) {}

String::String(const char* text) {
    if (!text) text = "";
    unsigned int length = unsigned(std::strlen(text));
    mRecord = MakeRecord(text, length, length + 1, CalcLowerCRC(text, 0));
}

String::String(const String& other) : mRecord(other.mRecord) {
    ++mRecord->references;
}

String::~String() {
    Drop(mRecord);
}

String& String::operator=(const String& other) {
    if (mRecord != other.mRecord) {
        Record* old = mRecord;
        mRecord = other.mRecord;
        ++mRecord->references;
        Drop(old);
    }
    return *this;
}

void String::Dup(String other) {
    const Record& source = *other.mRecord;
    Record* copy = MakeRecord(source.text, source.length, source.length + 1, source.crc);
    Drop(mRecord);
    mRecord = copy;
}

// Every record is made with room for exactly its text, so an append never fits in place: the text
// always moves to a new record, and the other handles that shared the old one keep what they had.
String& String::operator+=(const String& other) {
    const Record& source = *other.mRecord;
    if (!source.length) return *this;
    Record* record =
        MakeRecord(mRecord->text, mRecord->length, mRecord->length + source.length + 1, mRecord->crc);
    // No memory for the longer text: the string stays as it was.
    if (!record->ownsText) {
        Drop(record);
        return *this;
    }
    // The other's text is read before the old record is dropped: it may be that very record.
    std::memcpy(record->text + record->length, source.text, source.length);
    record->text[record->length + source.length] = 0;
    record->crc = CalcLowerCRC(source.text, source.length, record->crc);
    record->length += source.length;
    Drop(mRecord);
    mRecord = record;
    return *this;
}
