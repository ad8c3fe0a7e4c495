/*
 * Hands the command line to RunNimbara and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return RunNimbara(argc, argv); }
