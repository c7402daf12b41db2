#pragma once
// The bundle's icon table comes from a readable list (data/gui/icons.txt),
// one icon a line: its name and the code of its glyph (U+XXXX or a decimal
// number). '#' starts a comment.
#include <string>

#include "tools/builders/KxGiiBuilder.h"

// Where the bundle's icon table is.
inline constexpr char kxSampleIconPath[] = "gui\\font\\kw2icon";

// False, with "line N: why" in error, at the first bad line.
bool kxParseIconList(const std::string& text, KxGiiBuilder* out, std::string* error);
