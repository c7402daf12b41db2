// Writes seed inputs for rGUIFontFuzz into a folder: fonts made with the
// font builder.
#include "fuzz/KxFuzzSeedWriter.h"
#include "fuzz/rGUIFontFuzzSeeds.h"

int main(int argc, char** argv) { return kxWriteFuzzSeeds(argc, argv, "font", &kxFontFuzzSeeds); }
