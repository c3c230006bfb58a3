// The writable folder for what the game saves outside the memory card (saved input bindings).
// The host sets it from its options and lays it over the disc when it mounts it, so that the
// disc's "Addon" search path sees what was saved there first.
#pragma once

#include <cstdio>
#include <string>

namespace host::dvd {

// Empty: nothing can be written.
void SetUserFolder(const std::string& folder);
const std::string& GetUserFolder();

// A user folder in memory, for tests and fuzzing: files are written as to a folder (the same
// paths are refused) but kept in memory, with nothing written to the disk; SetUserFolder leaves
// it and forgets them.
void UseMemoryUserFolder();
// The text of a file closed last under this path in the memory user folder; false when none.
bool GetMemoryUserFile(const char* path, std::string& text);

// Opens a game path ("addon\\user_input.cfg": "\" or "/" separate folders, letter case kept)
// under the user folder for writing text, making its folders. The text goes to a new file beside
// the old one; CloseUserFile puts it in place, so the old file stands until the new one is whole.
// Null, with a report, when there is no user folder, the path is absolute, leaves the folder
// ("..") or cannot be opened.
std::FILE* OpenUserFile(const char* path);

// Flushes and closes a file from OpenUserFile and renames it over the old one. False, with a
// report, when any of that fails (a full disk, a write error): the old file is then left as it
// was and the new one removed.
bool CloseUserFile(std::FILE* file);

} // namespace host::dvd
