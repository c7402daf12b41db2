#pragma once
// Layouts of the picture GUIs as their units look them up: the event-cut
// layer, the thumbnail, the caption and a top-view demo picture. The tests
// and the sample bundle share them.
#include <string>
#include <vector>

#include "tools/builders/KxGuiBuilder.h"

namespace PictureLayouts {

constexpr const char* kEventcutPath = "UI\\2_doc\\22_evtcut\\evtcut";
constexpr const char* kThumbnailPath = "UI\\8_evi\\evidence";
constexpr const char* kCaptionPath = "UI\\0_system\\02_common\\caption";

// The event-cut layer: root instance 3 (a null) over picture instance 2,
// whose texture object 6 (w x h) shows one of the texture slots 17 to 24.
KxGuiBuilder eventcutLayout(f32 width = 64, f32 height = 64);
// The thumbnail: root instance 4 over picture instance 2 with texture object
// 2 on slot 20; its slide sequences last `frames` frames.
KxGuiBuilder thumbnailLayout(u32 frames = 4);
// The caption: animation instance 3 with the message objects 4 and 26, and
// position instance 5.
KxGuiBuilder captionLayout(const std::string& messageClass = "cGUIObjMessage");
// A demo picture: "Null" (a null) over "i_demo" (an animation) with one
// sequence per id, each `frames` long. `withNull` false leaves "Null" out;
// `demoClass` names the class of "i_demo".
KxGuiBuilder demoLayout(const std::vector<u32>& sequenceIds, u32 frames = 10, bool withNull = true,
                        const std::string& demoClass = "cGUIInstAnimation");

}  // namespace PictureLayouts
