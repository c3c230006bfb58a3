// Tests only: AI grids drawn as text, one line per row (z), one digit per cell (x), the first
// line being row minZ.
#pragma once

#include "game/ai/AiMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The packed bytes of a grid of width w whose cell values are given in index order.
inline std::vector<uint8_t> PackCells(const std::string& values) {
    std::vector<uint8_t> bytes(AiMap::kBytes, 0);
    for (size_t i = 0; i < values.size(); ++i) {
        const int v = values[i] - '0';
        bytes[i / 4] |= uint8_t(v << (6 - 2 * (i % 4)));
    }
    return bytes;
}

// Loads the drawn grid (rows of equal length) with its first cell at (minX, minZ).
inline void LoadDrawnGrid(const std::vector<std::string>& rows, int minX = 0, int minZ = 0) {
    std::string values;
    for (const std::string& r : rows) values += r;
    const int w = int(rows.empty() ? 0 : rows[0].size()), h = int(rows.size());
    const std::vector<uint8_t> bytes = PackCells(values);
    ASSERT_TRUE(AiMap::LoadBytes(minX, minX + w, minZ, minZ + h, 8.0f, bytes.data(), int(bytes.size())));
}

// An open grid of w x h free cells, with the cells listed in `blocked` at value 1.
inline void LoadOpenGrid(int w, int h, const std::vector<std::pair<int, int>>& blocked = {}) {
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '0'));
    for (auto [x, z] : blocked) rows[size_t(z)][size_t(x)] = '1';
    LoadDrawnGrid(rows);
}
