#pragma once
// Files of the court GUIs and demos as their units look them up: the shout
// bubble's, the banner's and the court entrance's layouts and a demo
// timeline whose scene control raises its events at given frames. The tests
// and the sample bundle share them.
#include <string>
#include <vector>

#include "engine/core/KxMath.h"
#include "engine/core/KxTypes.h"
#include "tools/builders/KxGuiBuilder.h"

namespace CourtDemoFiles {

// The bubble's layout in a language ("eng": "UI\1_ig\14_bigfont\bigfont_eng").
inline std::string bubblePath(const std::string& lang) { return "UI\\1_ig\\14_bigfont\\bigfont_" + lang; }

constexpr const char* kBannerPath = "UI\\1_ig\\11_crt\\court_main";

// The bubble: frame instance 3 (a null) over bubble instance 4, with every
// shout sequence `frames` long.
constexpr u32 kBubbleFrames = 6;
KxGuiBuilder bubbleLayout(u32 frames = kBubbleFrames);
// The banner: instance 4 with the three banner sequences, a 64 x 32 face of
// this colour at the layout's origin.
inline const KxColor kBannerColour{40, 60, 160, 255};
KxGuiBuilder bannerLayout(u32 frames = 10);
// The court entrance: frame instance 3 over the sign instance 2, whose five
// sign sequences (1000000-1000004) are `frames` long.
KxGuiBuilder courtInLayout(u32 frames = 8);

struct TimelineEvent {
  u32 frame;
  u32 event;  // 0-3: the scene control's "Event0" to "Event3"
};
// A demo timeline of `frames` frames: one scene control unit (class id
// `sceneCtrlClass`) on move line `line` and its event keys.
std::string demoTimeline(u32 sceneCtrlClass, u32 frames, const std::vector<TimelineEvent>& events, u32 line = 7);

}  // namespace CourtDemoFiles
