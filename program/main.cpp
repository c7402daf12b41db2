/*
 * Passes the command line on and returns the entry's result as exit code.
 */
#include "program/ProgramEntry.h"

int main(int argc, char** argv) { return programEntry(argc, argv); }
