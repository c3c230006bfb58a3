// Text listing of a scope tree, one line per scope, for the data-file tools and for tests that
// compare trees read from the text and the binary form.
//
//   name(arg, arg) {
//     variable = value
//     child()
//   }
//
// Names come from the debug name table (#XXXXXXXX with the CRC when it holds no text); integers
// print as %d, floats as %.9g marked with ".0" when that reads as an integer, strings quoted with
// backslash and double quote escaped.
#pragma once

#include <string>

class FScope;
class VNode;

class ScopePrinter {
public:
    // Appends the scope, its variables and all its descendants; the scope at the given depth.
    static void Print(const FScope& scope, std::string& out, int depth = 0);
    // Appends one value: what an argument or variable holds, followed through variables and
    // pointers; "none" when that reaches no value.
    static void AppendValue(const VNode* node, std::string& out);
    // Appends a float in the listing's form.
    static void AppendFloat(float value, std::string& out);
    // Appends text in double quotes.
    static void AppendQuoted(const char* text, std::string& out);
    // Appends the text recorded for a name CRC, else #XXXXXXXX.
    static void AppendName(unsigned int crc, std::string& out);
};
