// The boot-ROM font stand-in: a 5 x 9 bitmap design of our own, drawn at twice its size into
// font sheets of the console's form.
#include "host/os/Font.h"

#include <cstring>

namespace host::os {

namespace {

// Design grid: 5 columns; row 0 of a glyph is the top of a capital, row 6 stands on the baseline,
// rows 7 and 8 hold descenders. Bit 4 is the leftmost column.
struct Glyph {
    // The character code matched by FindGlyph.
    uint8_t code;
    // Only the low five bits of a row are used; bit 0 is the rightmost column.
    uint8_t rows[9];
};

// Searched from start to end by code, so the order of entries does not matter, but a code listed
// twice would use its first entry. Codes missing here may still be composed from kAccented.
constexpr Glyph kGlyphs[] = {
    {' ', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'!', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100, 0b00000, 0b00000}},
    {'"', {0b01010, 0b01010, 0b01010, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'#', {0b01010, 0b01010, 0b11111, 0b01010, 0b11111, 0b01010, 0b01010, 0b00000, 0b00000}},
    {'$', {0b00100, 0b01111, 0b10100, 0b01110, 0b00101, 0b11110, 0b00100, 0b00000, 0b00000}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011, 0b00000, 0b00000}},
    {'&', {0b01100, 0b10010, 0b10100, 0b01000, 0b10101, 0b10010, 0b01101, 0b00000, 0b00000}},
    {'\'', {0b00100, 0b00100, 0b00100, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'(', {0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010, 0b00000, 0b00000}},
    {')', {0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000, 0b00000, 0b00000}},
    {'*', {0b00000, 0b00100, 0b10101, 0b01110, 0b10101, 0b00100, 0b00000, 0b00000, 0b00000}},
    {'+', {0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000, 0b00000, 0b00000}},
    {',', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100, 0b00100, 0b01000}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100, 0b00000, 0b00000}},
    {'/', {0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000, 0b00000, 0b00000}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110, 0b00000, 0b00000}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111, 0b00000, 0b00000}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010, 0b00000, 0b00000}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00000, 0b00000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100, 0b00000, 0b00000}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000, 0b00000, 0b00000}},
    {';', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00100, 0b01000, 0b00000}},
    {'<', {0b00010, 0b00100, 0b01000, 0b10000, 0b01000, 0b00100, 0b00010, 0b00000, 0b00000}},
    {'=', {0b00000, 0b00000, 0b11111, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'>', {0b01000, 0b00100, 0b00010, 0b00001, 0b00010, 0b00100, 0b01000, 0b00000, 0b00000}},
    {'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100, 0b00000, 0b00000}},
    {'@', {0b01110, 0b10001, 0b10111, 0b10101, 0b10111, 0b10000, 0b01110, 0b00000, 0b00000}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110, 0b00000, 0b00000}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'D', {0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100, 0b00000, 0b00000}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111, 0b00000, 0b00000}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000, 0b00000, 0b00000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111, 0b00000, 0b00000}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110, 0b00000, 0b00000}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100, 0b00000, 0b00000}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001, 0b00000, 0b00000}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111, 0b00000, 0b00000}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000, 0b00000, 0b00000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101, 0b00000, 0b00000}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001, 0b00000, 0b00000}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110, 0b00000, 0b00000}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00000}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00000, 0b00000}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010, 0b00000, 0b00000}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'Y', {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00000}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111, 0b00000, 0b00000}},
    {'[', {0b01110, 0b01000, 0b01000, 0b01000, 0b01000, 0b01000, 0b01110, 0b00000, 0b00000}},
    {'\\', {0b00000, 0b10000, 0b01000, 0b00100, 0b00010, 0b00001, 0b00000, 0b00000, 0b00000}},
    {']', {0b01110, 0b00010, 0b00010, 0b00010, 0b00010, 0b00010, 0b01110, 0b00000, 0b00000}},
    {'^', {0b00100, 0b01010, 0b10001, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'_', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b11111, 0b00000}},
    {'`', {0b01000, 0b00100, 0b00010, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000}},
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111, 0b00000, 0b00000}},
    {'b', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b11110, 0b00000, 0b00000}},
    {'c', {0b00000, 0b00000, 0b01110, 0b10000, 0b10000, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'d', {0b00001, 0b00001, 0b01101, 0b10011, 0b10001, 0b10001, 0b01111, 0b00000, 0b00000}},
    {'e', {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110, 0b00000, 0b00000}},
    {'f', {0b00110, 0b01001, 0b01000, 0b11100, 0b01000, 0b01000, 0b01000, 0b00000, 0b00000}},
    {'g', {0b00000, 0b00000, 0b01111, 0b10001, 0b10001, 0b01111, 0b00001, 0b00001, 0b01110}},
    {'h', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'i', {0b00000, 0b00100, 0b00000, 0b01100, 0b00100, 0b00100, 0b01110, 0b00000, 0b00000}},
    {'j', {0b00000, 0b00010, 0b00000, 0b00110, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'k', {0b10000, 0b10000, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b00000, 0b00000}},
    {'l', {0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110, 0b00000, 0b00000}},
    {'m', {0b00000, 0b00000, 0b11010, 0b10101, 0b10101, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'n', {0b00000, 0b00000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001, 0b00000, 0b00000}},
    {'o', {0b00000, 0b00000, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110, 0b00000, 0b00000}},
    {'p', {0b00000, 0b00000, 0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'q', {0b00000, 0b00000, 0b01111, 0b10001, 0b10001, 0b01111, 0b00001, 0b00001, 0b00001}},
    {'r', {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000, 0b00000, 0b00000}},
    {'s', {0b00000, 0b00000, 0b01111, 0b10000, 0b01110, 0b00001, 0b11110, 0b00000, 0b00000}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110, 0b00000, 0b00000}},
    {'u', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101, 0b00000, 0b00000}},
    {'v', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00000, 0b00000}},
    {'w', {0b00000, 0b00000, 0b10001, 0b10001, 0b10101, 0b10101, 0b01010, 0b00000, 0b00000}},
    {'x', {0b00000, 0b00000, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b00000, 0b00000}},
    {'y', {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b01111, 0b00001, 0b00001, 0b01110}},
    {'z', {0b00000, 0b00000, 0b11111, 0b00010, 0b00100, 0b01000, 0b11111, 0b00000, 0b00000}},
    {'{', {0b00010, 0b00100, 0b00100, 0b01000, 0b00100, 0b00100, 0b00010, 0b00000, 0b00000}},
    {'|', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00000}},
    {'}', {0b01000, 0b00100, 0b00100, 0b00010, 0b00100, 0b00100, 0b01000, 0b00000, 0b00000}},
    {'~', {0b00000, 0b00000, 0b01000, 0b10101, 0b00010, 0b00000, 0b00000, 0b00000, 0b00000}},
    {0xDF, {0b01100, 0b10010, 0b10010, 0b10100, 0b10010, 0b10010, 0b10100, 0b10000, 0b00000}},
    {0xBF, {0b00100, 0b00000, 0b00100, 0b01000, 0b10000, 0b10001, 0b01110, 0b00000, 0b00000}},
    {0xA1, {0b00100, 0b00000, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00000}},
};

// Latin-1 letters drawn as a base letter and a mark.
enum Mark : uint8_t { kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla };

// Composition recipe for one code: Design copies the drawing of base and then overwrites certain
// rows with the mark.
struct Accented {
    uint8_t code;
    // Must have an entry in kGlyphs, or Design reports the code as not drawn. Its case also
    // decides where the mark goes.
    char base;
    Mark mark;
};

// Design looks here only after kGlyphs has no entry for the code, so a complete drawing there
// takes precedence.
constexpr Accented kAccented[] = {
    {0xC0, 'A', kGrave},      {0xC1, 'A', kAcute},      {0xC2, 'A', kCircumflex}, {0xC3, 'A', kTilde},
    {0xC4, 'A', kDiaeresis},  {0xC5, 'A', kRing},       {0xC7, 'C', kCedilla},    {0xC8, 'E', kGrave},
    {0xC9, 'E', kAcute},      {0xCA, 'E', kCircumflex}, {0xCB, 'E', kDiaeresis},  {0xCC, 'I', kGrave},
    {0xCD, 'I', kAcute},      {0xCE, 'I', kCircumflex}, {0xCF, 'I', kDiaeresis},  {0xD1, 'N', kTilde},
    {0xD2, 'O', kGrave},      {0xD3, 'O', kAcute},      {0xD4, 'O', kCircumflex}, {0xD5, 'O', kTilde},
    {0xD6, 'O', kDiaeresis},  {0xD9, 'U', kGrave},      {0xDA, 'U', kAcute},      {0xDB, 'U', kCircumflex},
    {0xDC, 'U', kDiaeresis},  {0xDD, 'Y', kAcute},      {0xE0, 'a', kGrave},      {0xE1, 'a', kAcute},
    {0xE2, 'a', kCircumflex}, {0xE3, 'a', kTilde},      {0xE4, 'a', kDiaeresis},  {0xE5, 'a', kRing},
    {0xE7, 'c', kCedilla},    {0xE8, 'e', kGrave},      {0xE9, 'e', kAcute},      {0xEA, 'e', kCircumflex},
    {0xEB, 'e', kDiaeresis},  {0xEC, 'i', kGrave},      {0xED, 'i', kAcute},      {0xEE, 'i', kCircumflex},
    {0xEF, 'i', kDiaeresis},  {0xF1, 'n', kTilde},      {0xF2, 'o', kGrave},      {0xF3, 'o', kAcute},
    {0xF4, 'o', kCircumflex}, {0xF5, 'o', kTilde},      {0xF6, 'o', kDiaeresis},  {0xF9, 'u', kGrave},
    {0xFA, 'u', kAcute},      {0xFB, 'u', kCircumflex}, {0xFC, 'u', kDiaeresis},  {0xFD, 'y', kAcute},
    {0xFF, 'y', kDiaeresis},
};

// Marks over small letters take design rows 0 and 1 (above the x-height); over capitals, the one
// spare row above the glyph.
constexpr uint8_t kMarkSmall[][2] = {
    {0b01000, 0b00100}, // grave
    {0b00010, 0b00100}, // acute
    {0b00100, 0b01010}, // circumflex
    {0b01101, 0b10110}, // tilde
    {0b00000, 0b01010}, // diaeresis
    {0b00100, 0b01010}, // ring
};
// Indexed by Mark from kGrave to kRing, like kMarkSmall. Neither table has an entry for kCedilla,
// so Design must deal with that mark before indexing.
constexpr uint8_t kMarkCapital[] = {0b00100, 0b00100, 0b01110, 0b01101, 0b01010, 0b00100};
// Goes into the two descender rows, below the baseline, where it leaves the base letter untouched.
constexpr uint8_t kCedillaRows[2] = {0b00100, 0b01100};

// Hollow box shown for characters without a drawing. It fills the seven body rows and leaves the
// descender rows empty.
constexpr uint8_t kBox[9] = {0b11111, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11111, 0, 0};

// Each design pixel becomes a block of 2 x 2 texels.
constexpr int kScale = 2;
constexpr int kDesignColumns = 5;
constexpr int kDesignRows = 10; // the spare row, then the glyph's nine
constexpr uint16_t kFirstChar = 0x20;
constexpr uint16_t kLastChar = 0xFF;
constexpr uint16_t kInvalidChar = 0x7F;
// The widest drawing takes 5 * 2 = 10 texels, so at least two blank columns separate it from the
// next cell. Sixteen cells give a sheet width of 192, a multiple of 8.
constexpr uint16_t kCellWidth = 12;
// 10 * 2 = 20 texels; kAscent (16) and kDescent (4) add up to the same height.
constexpr uint16_t kCellHeight = kDesignRows * kScale;
constexpr uint16_t kAscent = 8 * kScale; // spare row and seven body rows
constexpr uint16_t kDescent = 2 * kScale;
constexpr uint16_t kCellsPerRow = 16;
// Both ends count: 0xFF - 0x20 + 1 = 224 cells.
constexpr uint16_t kCellCount = kLastChar - kFirstChar + 1;
// Rounds up so that a partly filled last row would still get space; here 224 / 16 is exactly 14.
constexpr uint16_t kCellsPerColumn = (kCellCount + kCellsPerRow - 1) / kCellsPerRow;
constexpr uint16_t kSheetWidth = kCellsPerRow * kCellWidth;
// 14 * 20 = 280 texels, or 35 rows of tiles.
constexpr uint16_t kSheetHeight = kCellsPerColumn * kCellHeight;
// Advance in texels for a character with no lit pixels, whose width cannot be measured from its
// drawing.
constexpr uint16_t kSpaceWidth = 8;
// PutTexel counts kSheetWidth / 8 tiles per row, and InitFont sizes the sheet from width times
// height, so neither allows for partial tiles. Changes to the cell size or cell count must keep
// this true.
static_assert(kSheetWidth % 8 == 0 && kSheetHeight % 8 == 0, "I4 sheets are whole 8x8 tiles");

// The encoding the next InitFont will use. A font already built keeps the one stored in its
// header.
uint16_t gEncode = kFontEncodeAnsi;
// The current font, null until InitFont succeeds. It points to the caller's buffer and owns
// nothing, so that buffer must stay alive and unchanged while text is looked up.
const FontHeader* gFont = nullptr;

// Linear search; null when the code has no drawing of its own.
const Glyph* FindGlyph(uint8_t code) {
    for (const Glyph& g : kGlyphs)
        if (g.code == code) return &g;
    return nullptr;
}

// The design rows of a character (row 0 the spare row); false when the font has no drawing of
// it.
bool Design(uint8_t code, uint8_t rows[kDesignRows]) {
    // All ten rows are cleared, so the spare row is blank unless a capital's mark fills it, and
    // rows are blank when the function returns false.
    std::memset(rows, 0, kDesignRows);
    // The no-break space looks like an ordinary space, so it borrows that drawing.
    if (code == 0xA0) code = ' ';
    if (code == kInvalidChar) {
        // Offset 1 skips the spare row: glyph row 0 lands in design row 1 and glyph row 8 in
        // design row 9.
        std::memcpy(rows + 1, kBox, 9);
        return true;
    }
    if (const Glyph* g = FindGlyph(code)) {
        std::memcpy(rows + 1, g->rows, 9);
        return true;
    }
    for (const Accented& a : kAccented) {
        if (a.code != code) continue;
        const Glyph* base = FindGlyph(static_cast<uint8_t>(a.base));
        if (!base) return false;
        std::memcpy(rows + 1, base->rows, 9);
        // The case of the base letter, not of the code, decides where the mark goes.
        const bool small = a.base >= 'a' && a.base <= 'z';
        // Has to be tested first: kCedilla is 6, one past the last index of both mark tables.
        if (a.mark == kCedilla) {
            // Design rows 8 and 9 are glyph rows 7 and 8, the descender rows.
            rows[8] = kCedillaRows[0];
            rows[9] = kCedillaRows[1];
        } else if (small) {
            // The dot of i and j gives way to the mark.
            rows[1] = kMarkSmall[a.mark][0];
            // Design rows 1 and 2 are glyph rows 0 and 1, which are replaced outright, not merged
            // with the letter.
            rows[2] = kMarkSmall[a.mark][1];
        } else {
            // A capital already fills its body rows from the top, so its mark has just the spare
            // row and is a single row high.
            rows[0] = kMarkCapital[a.mark];
        }
        return true;
    }
    // Reached for codes in neither table, such as 0x80 or 0xD7; Build then substitutes the box.
    return false;
}

// Sets one texel of the tiled 4-bit sheet. Tiles are 8 x 8 texels in 32 bytes, stored row by row,
// and each tile row takes 4 bytes. For x = 13, y = 9 the tile is 1 * 24 + 1 = 25, and the byte is
// 25 * 32 + 1 * 4 + 5 / 2 = 806. The intensity must lie in 0 to 15, or it would spill into the
// neighbouring texel.
void PutTexel(uint8_t* sheet, int x, int y, uint8_t intensity) {
    const int tile = (y / 8) * (kSheetWidth / 8) + x / 8;
    uint8_t& b = sheet[tile * 32 + (y % 8) * 4 + (x % 8) / 2];
    // The left texel of a pair is the high half of the byte. The other half is kept because it
    // belongs to a neighbour that may already be drawn.
    if (x % 2 == 0)
        b = static_cast<uint8_t>((b & 0x0F) | (intensity << 4));
    else
        b = static_cast<uint8_t>((b & 0xF0) | intensity);
}

// Draws every character into the sheet, shifted to its cell's left edge, and returns its advance.
void Build(uint8_t* widths, uint8_t* sheet) {
    for (int cell = 0; cell < kCellCount; ++cell) {
        uint8_t rows[kDesignRows];
        // Cell numbers and codes differ by kFirstChar, the same relation Cell uses for lookup:
        // cell 33 holds 0x41, 'A'.
        uint8_t code = static_cast<uint8_t>(kFirstChar + cell);
        // Gives a code without a drawing the box and the box's width, so lookups within the font's
        // range need no separate check for missing characters.
        if (!Design(code, rows)) {
            code = kInvalidChar;
            Design(code, rows);
        }
        // The rows are merged into one, so a column's bit is set if any row lights it.
        uint8_t all = 0;
        for (uint8_t r : rows) all |= r;
        int left = 0;
        // -1 means that no lit column has been found yet.
        int right = -1;
        for (int c = 0; c < kDesignColumns; ++c) {
            if (all & (0x10 >> c)) {
                // The first lit column fixes the left edge, while right keeps moving to the latest
                // one.
                if (right < 0) left = c;
                right = c;
            }
        }
        // Nothing is lit, as with the space. The cell needs no drawing because InitFont has
        // already zeroed the sheet.
        if (right < 0) {
            widths[cell] = kSpaceWidth;
            continue;
        }
        // Lit width in texels plus 3 of spacing. '!' lights one column and advances 1 * 2 + 3 = 5;
        // 'A' lights all five and advances 13.
        widths[cell] = static_cast<uint8_t>((right - left + 1) * kScale + 3);
        // Cells run left to right, then down: cell 33 has its corner at x = 1 * 12 = 12, y = 2 *
        // 20 = 40.
        const int cellX = (cell % kCellsPerRow) * kCellWidth;
        const int cellY = (cell / kCellsPerRow) * kCellHeight;
        // Subtracting left moves the drawing to the cell's left edge, in line with the measured
        // advance. Rows are not shifted, so all characters share one baseline.
        for (int r = 0; r < kDesignRows; ++r)
            for (int c = left; c <= right; ++c)
                if (rows[r] & (0x10 >> c))
                    for (int dy = 0; dy < kScale; ++dy)
                        for (int dx = 0; dx < kScale; ++dx)
                            PutTexel(sheet, cellX + (c - left) * kScale + dx, cellY + r * kScale + dy, 0xF);
    }
}

// The ranges in which Shift-JIS starts a two-byte character. The codes between them, 0xA0 to 0xDF,
// stand alone.
bool IsLeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The cell of the first character of text and the text after it.
const char* Cell(const char* text, int* cell) {
    // char may be signed; without the cast, codes from 0x80 up would become negative and fail the
    // range check.
    const auto c = static_cast<uint8_t>(*text);
    // Two-byte characters have no drawing and show the box, but both bytes must be consumed or the
    // second would appear as a character of its own. The check of text[1] keeps a lone lead byte
    // at the end from carrying the result past the terminator.
    if (gFont->encoding == kFontEncodeSjis && IsLeadByte(c) && text[1] != '\0') {
        *cell = kInvalidChar - kFirstChar;
        return text + 2;
    }
    *cell = c >= gFont->firstChar && c <= gFont->lastChar ? c - gFont->firstChar
                                                          : gFont->invalidChar - gFont->firstChar;
    // The terminator is treated like any other code out of range: it yields the box and a pointer
    // one past it. Callers must therefore test for the end of the text before asking for a
    // character.
    return text + 1;
}

// The offsets in the header count in bytes from the header's own start, so it doubles as the base
// address. gFont must not be null when they are added.
const uint8_t* Base() {
    return reinterpret_cast<const uint8_t*>(gFont);
}

} // namespace

uint16_t GetFontEncode() {
    return gEncode;
}

// An unknown encoding is ignored, and the return value is the previous setting either way, so a
// caller can restore it later. The change takes effect at the next InitFont, because text lookup
// reads the encoding from the font's header.
uint16_t SetFontEncode(uint16_t encoding) {
    const uint16_t previous = gEncode;
    if (encoding == kFontEncodeAnsi || encoding == kFontEncodeSjis) gEncode = encoding;
    return previous;
}

// Lays out header, advance table and sheet one after another in the caller's buffer and makes the
// result the current font. The buffer is kept by address, not copied. On failure nothing is
// written and an earlier font stays current.
bool InitFont(FontHeader* buffer, uint32_t size) {
    // The required size follows the selected encoding, although the same characters are drawn for
    // both.
    const uint32_t need = gEncode == kFontEncodeSjis ? kFontSizeSjis : kFontSizeAnsi;
    if (!buffer || size < need) return false;
    // Rounds up to a multiple of 32: adding 31 and clearing the low five bits turns 33 into 64 and
    // leaves 64 alone.
    constexpr uint32_t widthOffset = (sizeof(FontHeader) + 31) & ~31u;
    // The table holds one byte per cell. Its 224 bytes are already a multiple of 32, so the sheet
    // follows it directly.
    constexpr uint32_t sheetOffset = (widthOffset + kCellCount + 31) & ~31u;
    // Two texels share a byte: 192 * 280 / 2 = 26880 bytes.
    constexpr uint32_t sheetBytes = uint32_t(kSheetWidth) * kSheetHeight / 2;
    static_assert(sheetOffset + sheetBytes <= kFontSizeAnsi, "the font fits the console's buffer");
    auto* base = reinterpret_cast<uint8_t*>(buffer);
    // Build writes lit texels only, so whatever the buffer held before would show through without
    // this. Bytes past the sheet are left alone.
    std::memset(base, 0, sheetOffset + sheetBytes);
    FontHeader header{};
    header.encoding = gEncode;
    header.firstChar = kFirstChar;
    header.lastChar = kLastChar;
    header.invalidChar = kInvalidChar;
    header.ascent = kAscent;
    header.descent = kDescent;
    // The widest advance Build can produce: five columns * 2 + 3 = 13.
    header.maxWidth = kDesignColumns * kScale + 3;
    header.leading = kCellHeight;
    header.cellWidth = kCellWidth;
    header.cellHeight = kCellHeight;
    header.sheetFormat = 0;
    header.cellsPerRow = kCellsPerRow;
    header.cellsPerColumn = kCellsPerColumn;
    header.sheetWidth = kSheetWidth;
    header.sheetHeight = kSheetHeight;
    // One sheet holds 16 * 14 = 224 cells, which is the whole character range.
    header.sheetCount = 1;
    header.sheetBytes = sheetBytes;
    header.widthOffset = widthOffset;
    header.sheetOffset = sheetOffset;
    header.totalBytes = sheetOffset + sheetBytes;
    *buffer = header;
    Build(base + widthOffset, base + sheetOffset);
    // Set last, once the header, advances and sheet are complete.
    gFont = buffer;
    return true;
}

// Finds the sheet, position and advance of the first character and returns the text after it. Each
// output pointer may be null.
const char* GetFontTexture(const char* text, const void** image, int32_t* x, int32_t* y, int32_t* width) {
    // Without a font or text the outputs are left untouched and the pointer comes back unchanged,
    // so a loop that steps by the result would not advance.
    if (!gFont || !text) return text;
    int cell = 0;
    const char* next = Cell(text, &cell);
    // Cells are numbered on across sheets; with the single sheet built here the quotient is 0 and
    // inSheet equals cell.
    const int sheet = cell / (gFont->cellsPerRow * gFont->cellsPerColumn);
    const int inSheet = cell % (gFont->cellsPerRow * gFont->cellsPerColumn);
    if (image) *image = Base() + gFont->sheetOffset + size_t(sheet) * gFont->sheetBytes;
    // Position in texels within the sheet: 'A' is cell 33, giving x = 12 and y = 40.
    if (x) *x = (inSheet % gFont->cellsPerRow) * gFont->cellWidth;
    if (y) *y = (inSheet / gFont->cellsPerRow) * gFont->cellHeight;
    // The advance table is indexed by the overall cell number, not by the one within the sheet.
    if (width) *width = Base()[gFont->widthOffset + cell];
    return next;
}

// Uses the same Cell lookup as GetFontTexture, so measured text and drawn text split into
// characters alike and agree on their advances.
const char* GetFontWidth(const char* text, int32_t* width) {
    if (!gFont || !text) return text;
    int cell = 0;
    const char* next = Cell(text, &cell);
    if (width) *width = Base()[gFont->widthOffset + cell];
    return next;
}

// Forgets the current font without freeing or clearing its buffer, which belongs to the caller,
// and restores the starting encoding so that one test's choice does not reach the next.
void ResetFontForTests() {
    gFont = nullptr;
    gEncode = kFontEncodeAnsi;
}

} // namespace host::os
