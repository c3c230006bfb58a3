// Where console lines go. The on-screen console belongs to the interface layer above the engine,
// which registers its IFace::ConsoleWrite here at start-up; until then lines go to the debug
// output, so nothing reported early is lost.
#pragma once

class ConsoleOutput {
public:
    // One line of text (not kept after the call) and its colour, packed red, green, blue, alpha
    // from the most significant byte down.
    using WriteFunction = void (*)(const char* text, unsigned int colour);

    // Null puts the debug-output writer back.
    static void SetWriter(WriteFunction write);
    static WriteFunction GetWriter();
    static void Write(const char* text, unsigned int colour);

    // The stand-in writer: the text and a line end to the debug output.
    static void DebugWrite(const char* text, unsigned int colour);
};
