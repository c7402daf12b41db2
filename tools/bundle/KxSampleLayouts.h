#pragma once
// The bundle's GUI layouts come from a readable source (data/gui/layouts.txt)
// of keyword lines, each layout a block that starts with its resource path;
// the source's head describes every keyword. The lines give the layout
// builder's model: names stand for the indexes and ids the file links by, and
// a flow command may name one that comes later in its layout.
#include <string>
#include <vector>

#include "tools/builders/KxGuiBuilder.h"

struct KxSampleLayout {
  std::string path;  // as the game requests it
  u32 line = 0;      // of its "layout" line
  KxGuiBuilder layout;
};

// Needs the class registry: class names must name creatable classes of the
// kind each line expects. False, with "line N: why" in error, at the first
// bad line.
bool kxParseLayoutSource(const std::string& text, std::vector<KxSampleLayout>* out, std::string* error);
