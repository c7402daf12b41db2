#pragma once
// Plain layouts of the scenario's life gauge and text-cut page: the
// instances and objects their units look up, without looks, for fixtures
// that start the scenario's units over their own files.
#include "tools/builders/KxGuiBuilder.h"

namespace ScenarioUnitLayouts {

inline const char* const kGaugePath = "UI\\1_ig\\11_crt\\gauge";
inline const char* const kTextcutPath = "UI\\2_doc\\23_txtcut\\txtcut";

// Gauges 2 and 13 with segment objects 10-14, explosions 4 and 14 under
// instance 3, anchors 6-10; flow 3 plays.
KxGuiBuilder gaugeLayout();
// Frame 3 and page 2 with the message objects 4, 5, 14 and 15.
KxGuiBuilder textcutLayout();

}  // namespace ScenarioUnitLayouts
