// Tests only: the render-state list the picture tests draw with, the game's defaults with fog off,
// a grey ambient and no face culling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/scene/surfaces/KedoRenderState.h"

inline KedoRenderState* PictureRenderStates() {
    static const int32_t pairs[][2] = {
        {2, 0},  {25, 0}, {1, 1},  {3, 1},  {7, 1},  {12, 4},  {26, 0},  {4, 3},           {5, 2},  {8, 0},
        {9, 1},  {16, 1}, {10, 5}, {11, 6}, {13, 0}, {14, 8},  {15, 1},  {39, 0x505050FF}, {42, 1}, {43, 0},
        {41, 1}, {44, 1}, {45, 0}, {46, 1}, {47, 0}, {38, 1},  {18, 1},  {17, 0},          {27, 0}, {40, 3},
        {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {48, 0},  {49, 0},  {36, 0x7F000000}, {6, 0},  {28, 0},
        {29, 1}, {30, 1}, {31, 1}, {32, 8}, {33, 0}, {34, -1}, {35, -1}, {0, 0},
    };
    static KedoRenderState list[sizeof pairs / sizeof pairs[0]];
    for (std::size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i)
        list[i] = KedoRenderState(KedoRenderStatesTypes(pairs[i][0]), pairs[i][1]);
    return list;
}
