// The game program's entry.
#include "main/GameProgram.h"

int main(int argc, char** argv) {
    return GameProgramMain(argc, argv);
}
