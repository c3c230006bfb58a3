// The text writer the sky's blocks are saved through: printf-style lines into a file of the user
// folder (the engine's own file is read-only), put in place whole when the writer is closed.
#pragma once

#include <cstdio>

class SkyWriter {
public:
    // Opens a game path under the user folder; IsOpen tells whether that worked.
    explicit SkyWriter(const char* path);
    // Closes the file if Close has not.
    ~SkyWriter();
    SkyWriter(const SkyWriter&) = delete;
    SkyWriter& operator=(const SkyWriter&) = delete;

    bool IsOpen() const { return mFile != nullptr; }
    // Formats like printf and writes the text; 0 when the file is not open.
    int Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Puts the file in place; false when it was not open or could not be written whole.
    bool Close();

private:
    std::FILE* mFile = nullptr;
};
