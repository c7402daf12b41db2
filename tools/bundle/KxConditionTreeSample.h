#pragma once
// The sample condition trees: a source in the engine's XML object form made
// into the binary "cdt" file by the resource's own writer.
#include <string>

// The file's bytes; empty (with the reason in `error`) when the source is
// not a sound, non-empty set of trees.
std::string kxConditionTreeFile(const std::string& xml, std::string* error);
