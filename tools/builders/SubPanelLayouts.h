#pragma once
// The choice panel's and the page number's layouts as their GUIs look them
// up. The tests and the scenario's system files share them.
#include "tools/builders/KxGuiBuilder.h"

namespace SubPanelLayouts {

constexpr const char* kChoicePath = "UI\\0_system\\02_common\\topic";
constexpr const char* kPageNoPath = "UI\\0_system\\02_common\\page_no";
// The answers' plate, centred on the answer's place.
constexpr f32 kAnswerWidth = 600.0f, kAnswerHeight = 80.0f;
// Where the answers' parent stands.
constexpr f32 kChoiceX = 480.0f, kChoiceY = 300.0f;

// Instance 5 holds the answers, 3 is the first answer (labels 4 and 34),
// 8 a spare one hidden at set-up.
KxGuiBuilder choiceLayout();
// The parent 6, the page display 2 (page 4, count 6, separator 7), the last
// page's display 8 and the two arrows 4 and 5 with their hit object 3.
KxGuiBuilder pageNoLayout();

}  // namespace SubPanelLayouts
