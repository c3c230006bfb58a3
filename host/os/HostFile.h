// Reading whole host files with a clear reason when they cannot be read, and writing them whole or
// not at all. Every host module and tool that reads a file from the PC's file system goes through
// here, so a folder where a file belongs, a missing file or one without read permission gives a
// message instead of an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host::os {

// Reads the whole regular file at path into bytes. False, with bytes empty and a message that
// names the file and what is wrong ("... does not exist", "... is a folder, not a file", "cannot
// read ...: <system reason>"), otherwise.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// A file written whole or not at all. The bytes go to a temporary file beside the destination,
// which replaces the destination only once every byte is on the disk; a failed write (a full disk)
// removes the temporary file and leaves whatever was at the destination as it was. A destination
// that is a device or a pipe (/dev/stdout) is written straight, as it cannot be replaced; a folder
// is refused.
class HostFileWriter {
public:
    HostFileWriter() = default;
    HostFileWriter(const HostFileWriter&) = delete;
    HostFileWriter& operator=(const HostFileWriter&) = delete;
    ~HostFileWriter() { Discard(); }

    // False, with a message naming the destination, when it cannot be written.
    bool Open(const std::string& path, std::string& error);
    // The open file to write to; null unless open.
    std::FILE* File() const { return mFile; }
    // Puts the file in place. False, with a message, when any write since Open, the flush or the
    // rename failed; the destination is then as it was before Open.
    bool Commit(std::string& error);
    // Drops what was written (the temporary file goes; the destination stays as it was).
    void Discard();

private:
    std::FILE* mFile = nullptr;
    std::string mPath, mTemporary; // mTemporary empty: written straight to mPath
};

// Writes size bytes to path through a HostFileWriter.
bool WriteHostFile(const std::string& path, const void* data, std::size_t size, std::string& error);

} // namespace host::os
