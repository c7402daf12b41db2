#pragma once
// Writes parameter files ("prp") with the engine's own writer: the
// parameter resource's save, holding the caller's table object for the call.
#include <string>

#include "engine/core/KxObject.h"

// The file's bytes; empty when the object cannot be written.
std::string kxMakePropParamFile(KxObject* table);
