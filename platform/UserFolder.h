// The writable folder for what the game saves outside the memory card (saved input bindings).
// The host sets it from its options; the disc's "Addon" search path is meant to see it first.
#pragma once

#include <cstdio>
#include <string>

// Empty: nothing can be written.
void SetUserFolder(const std::string& folder);
const std::string& GetUserFolder();

// Opens a game path ("addon\\user_input.cfg": "\" or "/" separate folders, letter case kept)
// under the user folder for writing text, making its folders. Null, with a report, when there is
// no user folder, the path is absolute, leaves the folder ("..") or cannot be opened.
std::FILE* OpenUserFile(const char* path);
