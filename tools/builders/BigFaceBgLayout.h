#pragma once
// The close-up background's layout as its GUI looks it up: frame instance 3
// (a null) and picture instance 2 playing a still sequence and one sequence
// per close-up camera, with one white polygon larger than any screen
// (object 253). The tests and the scenario's system files share it.
#include "tools/builders/KxGuiBuilder.h"

namespace BigFaceBgLayout {

constexpr const char* kPath = "UI\\1_ig\\15_bigface\\bigface_bg";
constexpr u32 kSequenceFrames = 200;

// `picture` false gives the picture instance id 5, `tinted` false gives the
// polygon id 101: layouts that lack the parts the GUI looks up.
KxGuiBuilder layout(bool picture = true, bool tinted = true);

}  // namespace BigFaceBgLayout
