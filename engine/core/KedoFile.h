// The engine's data-file reader. Opening reads the whole file from the disc into one buffer;
// every later operation (typed reads, characters, lines, section and key scanning, formatted
// scanning) works on that buffer through a cursor. Files are named by a disc path (with "/" or
// "\") or by a bare name, found through the registered search directories.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace host::dvd {
struct FileInfo;
}

class KedoFile {
public:
    // The whole-file disc read: buffer is 32-byte aligned and length a multiple of 32. Returns
    // the bytes read, negative on failure. The platform layer installs its own (which watches
    // the drive); the default is a plain blocking read.
    using ReadHook = int (*)(host::dvd::FileInfo* info, void* buffer, int32_t length, int32_t offset,
                             int32_t priority);
    // Returns the previous hook; null restores the default.
    static ReadHook SetReadHook(ReadHook hook);

    // Callers test success with GetEntry() >= 0.
    KedoFile(const char* name, const char* mode);
    virtual ~KedoFile();
    KedoFile(const KedoFile&) = delete;
    KedoFile& operator=(const KedoFile&) = delete;

    // Read-only: a mode with "w" opens nothing. A name ending in ".msh" is tried as ".gcm" first.
    void OpenFile(const char* name, const char* mode);

    // A caller's buffer for whole-file reads, kept from one read to the next: a large file read
    // again and again then needs no fresh memory each time. 32-byte aligned; grows, never shrinks.
    struct Block {
        uint8_t* bytes = nullptr;
        int32_t capacity = 0;
        Block() = default;
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
    };
    // Reads the file as OpenFile does (same names, same messages), into `block` instead of a
    // buffer of its own. The file's size, or -1 when it cannot be found, held or read.
    static int32_t ReadWhole(const char* name, Block& block);
    // The first `bytes` bytes of the file (at most 32, one block of the disc), found by name as
    // OpenFile finds it, without reading the rest: a file's header alone. False when the file
    // cannot be found or read, or is shorter than that.
    static bool ReadHead(const char* name, void* out, int32_t bytes);
    // Frees the data; the entry number stays.
    void CloseFile();
    // Disc entry of the open file; -1 when not open or when the read failed.
    int32_t GetEntry() const { return entry; }

    // Registers every file under a disc directory by its bare name. The first file registered
    // under a name keeps it; directories whose names begin with "." are not entered.
    static void AddPath(const char* path, bool recursive);
    static void ClearPaths();
    // Disc entry for a path or a bare name, -1 when none.
    static int FindCookie(const char* name);

    // Copy min(itemSize * count, bytes left) bytes and return the whole items read. Read32 and
    // Read16 turn each 4- or 2-byte unit around (disc data is little-endian) when the byte count
    // is a multiple of the unit, and copy unchanged otherwise.
    int Read32(void* dst, int itemSize, int count) const;
    int Read16(void* dst, int itemSize, int count) const;
    int Read8(void* dst, int itemSize, int count) const;
    // The next byte (0 to 255), or -1 at the end of the data.
    int Getc() const;
    // A line without its newline, always terminated. Null only when nothing is left to read.
    char* Gets(char* buf, int n) const;
    int Size() const;
    // The whole file as read, Size() bytes, for readers that take it in place instead of copying
    // it out; null when no data is held. Valid until the file is closed or opened again.
    const uint8_t* GetData() const { return data; }
    int Tell() const;
    // Returns the new offset. The cursor may pass the end (reads then find nothing) but never the
    // start.
    int SeekCur(int delta) const;
    void Rewind() const;
    // The scanf family's rules over the bytes from the cursor: the count of values assigned, or
    // -1 when the data ends before the first conversion. Never reads past the data.
    int Vscanf(const char* format, va_list args) const;
    // Finds the token at the cursor or at a line start (case-insensitive, not followed by a
    // letter or digit), searching to the end and then from the top back to the cursor. 1 with the
    // cursor just after the token, else 0.
    int FindToken(const char* token) const;
    // From the top: the section, then the key, then the scan. 0 when either is missing.
    int ReadSectionToken(const char* section, const char* key, const char* format, ...) const;

    // Writing is not supported: messages only.
    int Flush();
    int Print(const char* format, ...);

    // Batching and caching of class files mean nothing on a whole-file reader.
    static void BeginBatch(const char* name);
    static void EndBatch();
    static void BatchOdf();
    static void SetCache(bool on);

    // Tests and fuzzing: loads a copy of bytes as if read from the disc (entry 0).
    bool LoadBytesForTests(const void* bytes, int32_t size);

private:
    bool HasData(const char* operation) const;
    // Where FindToken may find a token at a line start, by the line's leading word: a class
    // reader looks up hundreds of keys in one file, many of them alike ("effectObj1" to
    // "effectObj64"), and each lookup then costs the few lines that begin with its word instead of
    // every byte of the file. Built by the first lookup, dropped with the data.
    struct LineIndex;
    const LineIndex& Lines() const;
    void DropLines() const;
    void UnGetc() const;
    int ReadSwapped(void* dst, int itemSize, int count, int unit) const;

    int32_t entry = -1;
    uint8_t* data = nullptr; // owned; rounded up to a multiple of 32 bytes
    int32_t size = 0;
    // Offset of the next byte; kept as an offset so that a cursor moved past the end is never
    // formed as an out-of-range pointer.
    mutable int32_t cursor = 0;
    mutable LineIndex* lines = nullptr;
};

// Splits a path into drive (up to the last ":"), directory (up to the last "\", or failing that
// the last "/"), name and extension (from the last "."). Any output may be null.
void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);
