// The pre-parsed binary form of a configuration file: the scope tree with its arguments, names
// already reduced to CRCs (no variables, enumerations or directives). PTree reads it
// (PTree::BinReadFunctionContents); PTreeWriter writes it.
//
// Header, little-endian:
//   4 bytes at 0x00: PTREE_ID (the bytes 41 4C 41 4C)
//   4 bytes at 0x04: version, 1
//  32 bytes at 0x08: not used (written as zeros)
// Body from 0x28, big-endian:
//   Contents: u32 scope count, then that many Scope records
//   Scope:    u32 name CRC (CalcLowerCRC of the name), u8 argument count, the Argument records,
//             then one Contents record with the scope's children
//   Argument: u8 type, then by type: 0 string (u16 length, then the bytes, no terminator),
//             1 integer (i32), 2 float (IEEE single); any other type carries no value
#pragma once

#include <cstdint>

namespace PTreeBinary {

constexpr uint32_t kVersion = 1;

// Argument type codes of the form (not VNode's atomic types).
constexpr uint8_t kString = 0;
constexpr uint8_t kInteger = 1;
constexpr uint8_t kFloat = 2;

constexpr unsigned int kMaxArguments = 255;
constexpr unsigned int kMaxStringBytes = 65535;

} // namespace PTreeBinary
