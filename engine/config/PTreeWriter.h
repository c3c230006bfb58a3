// Writes the pre-parsed binary form of a scope tree (layout in PTreeBinary.h), so that data files
// can ship pre-parsed. The game only reads the form; the tools write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FScope;

class PTreeWriter {
public:
    // Replaces `out` with the whole file: the header and, as the body, the children of `root` with
    // their arguments and descendants. Variables are not part of the form and are left out. False,
    // with the reason in `error`, when a scope holds what the form cannot carry: more than 255
    // arguments, a string longer than 65535 bytes, or an argument without a value.
    static bool Write(const FScope& root, std::vector<uint8_t>& out, std::string& error);
};
