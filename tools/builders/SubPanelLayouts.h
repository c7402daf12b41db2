#pragma once
// The choice panel's, the page number's and the page-clear panel's layouts
// as their GUIs look them up. The tests and the scenario's system files
// share them.
#include "tools/builders/KxGuiBuilder.h"

namespace SubPanelLayouts {

constexpr const char* kChoicePath = "UI\\0_system\\02_common\\topic";
constexpr const char* kPageNoPath = "UI\\0_system\\02_common\\page_no";
// The answers' plate, centred on the answer's place.
constexpr f32 kAnswerWidth = 600.0f, kAnswerHeight = 80.0f;
// Where the answers' parent stands.
constexpr f32 kChoiceX = 480.0f, kChoiceY = 300.0f;

// Instance 5 holds the answers, 3 is the first answer (labels 4 and 34),
// 8 the talk-topic panel's first topic (labels 4 and 29, marks 23, 25 and
// 26), each panel hiding the other's.
KxGuiBuilder choiceLayout();

// The detective-part panel: its fourteen button slots (instances 10-23, a
// plate with the labels 4, 19, 20, 21 and the icon 3) under instance 30.
constexpr const char* kDetecPath = "UI\\1_ig\\13_dtc\\dtc_index";
KxGuiBuilder detecLayout();
// The move panel: its eight place slots (instances 2, 5-11, with the name
// 5, the marks 7 and 8 and the picture 10) under instance 30, without
// pictures or the open and close flows.
constexpr const char* kDetecMovePath = "UI\\1_ig\\13_dtc\\ios_dtc_move";
KxGuiBuilder detecMoveLayout();
// The parent 6, the page display 2 (page 4, count 6, separator 7), the last
// page's display 8 and the two arrows 4 and 5 with their hit object 3.
KxGuiBuilder pageNoLayout();

// The page-clear panel's single layout: the sign 2 over its base 3 under the
// null 5, the second sign 8 under the null 10 beside its frame 7; and its
// double layout: the left sign 2 over its base 3 (null 5), the right sign 9
// over its base 8 (null 7), the emotion scope's signs 13 (null 14) and 16
// (null 15), the frame 11. Places and plates as the bundle's layouts have
// them, in the 1066 x 640 screen.
constexpr const char* kPageClearPath = "UI\\0_system\\03_panel\\sys_panel00";
constexpr const char* kPageClearDoublePath = "UI\\0_system\\03_panel\\sys_panel01";
constexpr f32 kSignX = 900.0f, kSignY = 600.0f, kSecondSignX = 60.0f;
constexpr f32 kLeftX = 120.0f, kRightX = 840.0f, kDoubleY = 540.0f;
KxGuiBuilder pageClearLayout();
KxGuiBuilder pageClearDoubleLayout();

// The emotion scope's panels, shared by the emotion buttons and the touch
// pad: the frame (the pad's marker) 7, the shade 6 and the grid 8 under the
// base 40, the icons of emotions 0-3 on instances 4, 2, 3 and 5, each with
// the looks the panels play, as the bundle's layout has them.
constexpr const char* kKokoroPanelPath = "UI\\3_mg\\32_kokoro\\kokoro_panel";
KxGuiBuilder kokoroPanelLayout();

}  // namespace SubPanelLayouts
