// The disc of the command-line tools, and reading a configuration file from it while catching
// whatever the engine reports, so that a tool's exit status can say whether anything went wrong.
#pragma once

#include <string>

class PTree;

namespace tooldisc {

// Brings the engine up before the first file is read. Its start-up notes (memory figures) are
// not the tools' output and are dropped.
void StartEngine();

// Mounts `folder` as the disc and registers its root as a search path, so that bare names resolve.
// False, with a message, when the folder cannot be read.
bool UseDisc(const std::string& folder);

// A file given by its host path: mounts its folder as the disc (unless it is the disc already)
// and gives the name to open it by. False, with a message, when there is no such file.
bool UseHostFile(const std::string& path, std::string& name);

// The disc of the mesh and collision tools, whose messages name `tool`. With `disc`, that folder is
// the disc and `file` a disc path or a bare name found anywhere on it; without, `file` is a host
// path and its folder the disc. Gives the name to open the file by; false, with a message, when the
// folder or the file cannot be read.
bool UseDiscOrHostFile(const char* tool, const char* disc, const char* file, std::string& name);

// The command line "[--disc DIR] FILE" of the inspecting tools: false when it is anything else.
bool ParseDiscAndFile(int argc, char** argv, const char*& disc, const char*& file);

// Reads the file into the tree; false when it cannot be read, with the tree's last error on
// stderr. What the engine reports on the way is passed on to stderr too; `reported` says whether
// there was any.
bool ReadConfig(PTree& tree, const std::string& name, bool& reported);

} // namespace tooldisc
