#pragma once
// A shader package with the GUI draw back end's objects, for the tests that
// draw GUIs: the "TGUI" techniques (the 2D programs map positions through the
// first column of "fGUIViewProjL": x scale, y scale, x offset, y offset), the
// GUI constant buffers, the sampler states and the "IAGUI" layout of the
// 24-byte GUI vertex. The world matrix is taken as a scale and a translation,
// enough for the flat quads the tests draw.
#include "tools/builders/MfxBuilder.h"

namespace kxtest {

void addGUIObjects(MfxBuilder& b);

}  // namespace kxtest
