// Reading whole host files with a clear reason when they cannot be read. Every host module and tool
// that reads a file from the PC's file system goes through here, so a folder where a file belongs,
// a missing file or one without read permission gives a message instead of an exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::os {

// Reads the whole regular file at path into bytes. False, with bytes empty and a message that
// names the file and what is wrong ("... does not exist", "... is a folder, not a file", "cannot
// read ...: <system reason>"), otherwise.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

} // namespace host::os
