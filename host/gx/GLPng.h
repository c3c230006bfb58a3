// PNG files of pictures: screenshots written by the presenter, golden pictures read by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::gx {

// rgba: one uint32_t a pixel holding bytes R,G,B,A in memory order, top row first.
bool WritePng(const std::string& path, const std::vector<uint32_t>& rgba, int width, int height,
              std::string& error);
// Reads any PNG into the same layout (palette, grey and 16-bit images are expanded).
bool ReadPng(const std::string& path, std::vector<uint32_t>& rgba, int& width, int& height,
             std::string& error);

} // namespace host::gx
