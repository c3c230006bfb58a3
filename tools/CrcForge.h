// Forges names with a given case-blind name CRC: a readable word, an underscore and 40 letters
// 'b' or 'c'. Data files use them for keywords that the game knows only by their CRC.
#pragma once

#include <cstdint>
#include <string>

// The name, or "" when no choice of the 40 letters reaches the CRC (it practically always does).
std::string ForgeName(const std::string& word, uint32_t crc);
