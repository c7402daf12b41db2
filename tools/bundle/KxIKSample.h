#pragma once
// The sample IK chains: a source in the engine's XML object form made into
// the binary "ik" file by the resource's own writer.
#include <string>

// The file's bytes; empty (with the reason in `error`) when the source is
// not one rCnsIK whose chain names a joint in each of its entries.
std::string kxIKFile(const std::string& xml, std::string* error);
