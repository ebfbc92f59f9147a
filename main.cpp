// Program entry: everything it does is the program's start (app/uProgramMain), which a benchmark
// runs as well.
#include "app/uProgramMain.h"

int main(int argc, char **argv)
{
    return RunProgram(argc, argv);
}
