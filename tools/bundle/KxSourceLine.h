#pragma once
// What the bundle's readable source lists read alike: their numbers, and the
// "line N: why" a bad line is refused with.
#include <istream>
#include <string>

#include "engine/core/KxTypes.h"

// The next word as a decimal number from min to max; false for anything else
// ("-1", "12x", a number out of range, no word).
bool kxReadSourceNumber(std::istream& in, u32 min, u32 max, u32* out);
// The next word as a signed decimal number or a finite decimal fraction;
// false for anything else.
bool kxReadSourceSigned(std::istream& in, s32* out);
bool kxReadSourceFloat(std::istream& in, f32* out);
// "line N: why" into error, when there is one. Always false, so that a parser
// can return it.
bool kxSourceLineError(std::string* error, u32 line, const std::string& why);
