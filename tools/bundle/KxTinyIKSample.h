#pragma once
// The sample light IK chains: a source in the engine's XML object form made
// into the binary "tik" file by the engine's object serializer.
#include <string>

// The file's bytes; empty (with the reason in `error`) when the source is
// not one rCnsTinyIK whose chain names at least three joints.
std::string kxTinyIKFile(const std::string& xml, std::string* error);
