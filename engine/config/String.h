// Counted 8-bit string handle. Copies share one record (text, lower-case name CRC, length) until one
// of them is given a private copy with Dup or changed with +=.
#pragma once

class String {
public:
    // The empty text.
    String();
    // A private copy of `text` (a null text is taken as empty).
    String(const char* text);
    String(const String& other);
    ~String();

    // Shares the other's record.
    String& operator=(const String& other);
    // Gives this handle a private record holding a copy of the other's text.
    void Dup(String other);
    // Appends the other's text into a new record; other handles that shared the old one keep the
    // text they had.
    String& operator+=(const String& other);

    operator const char*() const { return mRecord->text; }
    const char* operator*() const { return mRecord->text; }
    unsigned int GetLength() const { return mRecord->length; }
    // CalcLowerCRC of the text.
    unsigned int GetCRC() const { return mRecord->crc; }
    // Handles sharing this handle's record.
    unsigned int GetReferences() const { return mRecord->references; }
    unsigned int GetCapacity() const { return mRecord->capacity; }

private:
    struct Record {
        bool ownsText;
        unsigned int references;
        char* text;
        unsigned int crc;
        unsigned int length;
        unsigned int capacity;
    };

    // A record with references 1 owning a buffer of `capacity` bytes whose first `length` bytes
    // are `text`, terminated. When the buffer cannot be had the record holds the empty text.
    static Record* MakeRecord(const char* text, unsigned int length, unsigned int capacity, unsigned int crc);
    static void Drop(Record* record);

    Record* mRecord;
};
