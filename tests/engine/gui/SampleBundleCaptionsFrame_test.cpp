// The captions of the bundle's buttons and plates as a player sees them: each
// layout as shipped, shown by a playing unit on the GUI road, its button put
// in the look the game gives it and its caption given the text the game sets;
// the picture read back finds the letters on their plate, centred on it, in a
// colour that stands out from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/uGUI.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using namespace kxtest;

// One caption: the layout, the instance and the look it is put in (0: as
// the layout leaves it), the caption's object with the text the game sets
// (empty: the layout's own), the plate's colour in that look and a rectangle
// that holds the plate and nothing else of that colour.
struct Caption {
  const char* what;
  const char* layout;  // under the native folder, without ".gui"
  const char* instance;
  s32 sequence;
  const char* object;  // null: the instance is the caption itself
  const char* text;
  const char* selected;  // a plate of the animation shown at its second frame, or null
  // The layout's top instance, moved left by `shift` and up by `lift` to
  // come into the picture, and the rectangle in the picture so moved.
  const char* top;
  s32 shift, lift;
  int plate[3];
  KxRect search;
  bool clearOfTheStory = false;  // off the message window's text and the story's other buttons
};

// Where the story's message window and its buttons stand (tools/story's
// message window: its plate and the page's text box; the bar's backlog and
// menu buttons, the courtroom's press and present).
const KxRect kStoryRects[] = {
    {103, 510, 963, 610},  // the page's text
    {83, 470, 983, 620},   // the window's plate
    {725, 120, 835, 164}, {845, 120, 955, 164},  // backlog, menu
    {30, 356, 230, 404}, {730, 356, 930, 404},   // press, present
};

const Caption kCaptions[] = {
    {"title button", "UI/4_menu/40_title/ios_title", "first", 1, "label", "New Game", nullptr, "top", 0, 0, {50, 60, 130},
     {320, 320, 640, 400}},
    {"side button", "UI/4_menu/40_title/ios_title", "options", 0, "caption", "", nullptr, "top", 0, 0, {70, 70, 90},
     {30, 560, 150, 630}},
    {"bar button", "UI/0_system/03_panel/sys_panel03", "slot6", 1, "caption", "", nullptr, "root", 320, -250, {70, 110, 170},
     {395, 360, 525, 424}},
    {"court record button", "UI/0_system/03_panel/sys_panel03", "slot2", 1, "caption23", "Court Record", nullptr, "root", 320, 0,
     {70, 110, 170}, {0, 300, 620, 500}, true},
    {"courtroom button", "UI/0_system/03_panel/sys_panel03", "press", 1, "label8", "Press", nullptr, "root", 0, 0, {170, 90, 70},
     {20, 350, 240, 410}},
    {"options switch", "UI/4_menu/46_option/option", "subtitles", 0, "text19_eng", "On", "choice17", "root", 0, 0,
     {176, 96, 16}, {0, 380, 960, 480}},
    {"tap prompt", "UI/4_menu/40_title/title_tapscreen", "ask", 0, nullptr, "", nullptr, "top", 0, 0, {60, 70, 120},
     {300, 430, 660, 490}},
};

void PrintTo(const Caption& c, std::ostream* os) { *os << c.what; }

const char* const kFiles[] = {
    "UI/4_menu/40_title/ios_title.gui", "UI/0_system/03_panel/sys_panel03.gui", "UI/4_menu/46_option/option.gui",
    "UI/4_menu/40_title/title_tapscreen.gui", "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex",
    "gui/font/kw2font_01_BM_NOMIP.tex", "msg/title_eng.gmd", "msg/UI_eng.gmd", "system/texture/NullWhite.tex",
};

f32 luminance(const int c[3]) {
  f32 l = 0;
  const f32 weight[3] = {0.2126f, 0.7152f, 0.0722f};
  for (int i = 0; i < 3; ++i) {
    const f32 v = f32(c[i]) / 255.0f;
    l += weight[i] * (v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f));
  }
  return l;
}

class SampleBundleCaptionsFrame : public GUIRoadFixture, public ::testing::WithParamInterface<Caption> {
 protected:
  SampleBundleCaptionsFrame() : GUIRoadFixture(960, 640) {}
  // On the stepped clock, a thirtieth of a second a frame: the tap prompt
  // blinks, and a slow machine must not find it in its dark phase.
  static constexpr u64 kTicksPerSecond = 1000000000u;
  void runFrames(int n) {
    for (int i = 0; i < n; ++i) {
      nativeStepClock(kTicksPerSecond / 30);
      GUIRoadFixture::runFrames(1);
    }
  }
  void SetUp() override {
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    GUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    camera->getViewport(0)->mRegion = KxRect(0, 0, 960, 640);
    for (const char* f : kFiles) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
      ASSERT_FALSE(bytes.empty()) << f;
      ASSERT_TRUE(root.write(std::string("nativeIOS/") + f, bytes));
    }
  }
  void TearDown() override {
    delete units;  // the unit before its layout
    units = nullptr;
    GUIRoadFixture::TearDown();
    nativeSetManualClock(false);
  }
};

TEST_P(SampleBundleCaptionsFrame, TheLettersStandCentredOnTheirPlateInAColourThatShows) {
  const Caption& c = GetParam();
  std::string path = c.layout;
  std::replace(path.begin(), path.end(), '/', '\\');
  layout = static_cast<rGUI*>(manager->requestResource(&rGUI::DTI, path.c_str(), sResource::REQUEST_NOW));
  ASSERT_NE(layout, nullptr);
  auto* unit = new uGUI;
  unit->setResource(layout);
  unit->setPlay(true);
  unit->setDrawMode(1);
  unit->setDrawView(1);
  ASSERT_TRUE(units->addUnit(0, unit, 0));
  runFrames(2);
  auto* moved = kxCast<cGUIInstNull>(unit->getInstanceByName(c.top));
  ASSERT_NE(moved, nullptr) << c.top;
  moved->setPositionX(moved->getPositionX() - f32(c.shift));
  moved->setPositionY(moved->getPositionY() - f32(c.lift));
  cGUIInstance* instance = unit->getInstanceByName(c.instance);
  ASSERT_NE(instance, nullptr) << c.instance;
  if (c.object) {
    auto* animation = kxCast<cGUIInstAnimation>(instance);
    ASSERT_NE(animation, nullptr);
    if (c.sequence) animation->setSequenceId(c.sequence);
    runFrames(1);
    cGUIObjRoot* tree = animation->getAnimationRoot();
    ASSERT_NE(tree, nullptr);
    if (*c.text) {
      auto* caption = kxCast<cGUIObjMessage>(tree->getObject(c.object));
      ASSERT_NE(caption, nullptr) << c.object;
      caption->setMessage(c.text, u32(std::strlen(c.text)));
    }
    if (c.selected) {
      cGUIObject* plate = tree->getObject(c.selected);
      ASSERT_NE(plate, nullptr);
      plate->setFrame(true, 1.0f);
    }
  }
  runFrames(4);
  readBack();
  ASSERT_FALSE(pixels.empty());
  if (const char* dump = std::getenv("KX_CAPTION_DUMP")) {
    FILE* f = std::fopen((std::string(dump) + "/" + c.instance + ".ppm").c_str(), "wb");
    std::fprintf(f, "P6 %d %d 255\n", w, h);
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) std::fwrite(pixelFromTop(pixels, w, h, x, y), 1, 3, f);
    std::fclose(f);
  }

  auto near = [](const u8* p, const int want[3], int tolerance) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(p[i]) - want[i]) > tolerance) return false;
    return true;
  };
  // The plate: its colour's extent in the rectangle.
  s32 left = w, right = -1, top = h, bottom = -1;
  for (s32 y = c.search.top; y < std::min(c.search.bottom, h); ++y)
    for (s32 x = c.search.left; x < std::min(c.search.right, w); ++x)
      if (near(pixelFromTop(pixels, w, h, x, y), c.plate, 3)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_LT(left, right) << c.what << ": no plate of its colour in a picture " << w << " x " << h;
  if (c.clearOfTheStory) {
    EXPECT_TRUE(left + c.shift >= 0 && top >= 0 && right + c.shift < 960 && bottom < 640) << c.what << ": off the screen";
    for (const KxRect& r : kStoryRects)
      EXPECT_TRUE(right + c.shift < r.left || left + c.shift >= r.right || bottom < r.top || top >= r.bottom)
          << c.what << " " << left << "," << top << " - " << right << "," << bottom << " covers " << r.left << ","
          << r.top << " - " << r.right << "," << r.bottom;
  }
  // The letters: what on the plate is far from its colour; the farthest
  // gives their colour, the edges being blended with the plate's.
  s32 inkLeft = w, inkRight = -1, inkTop = h, inkBottom = -1;
  u32 ink = 0;
  int letter[3] = {c.plate[0], c.plate[1], c.plate[2]};
  int farthest = 0;
  for (s32 y = top; y <= bottom; ++y)
    for (s32 x = left; x <= right; ++x) {
      const u8* p = pixelFromTop(pixels, w, h, x, y);
      if (near(p, c.plate, 60)) continue;
      ++ink;
      const int d = std::abs(p[0] - c.plate[0]) + std::abs(p[1] - c.plate[1]) + std::abs(p[2] - c.plate[2]);
      if (d > farthest) farthest = d, letter[0] = p[0], letter[1] = p[1], letter[2] = p[2];
      inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
      inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
    }
  ASSERT_GT(ink, 20u) << c.what << ": no letters on the plate " << left << "," << top << " - " << right << ","
                      << bottom;
  const s32 marginLeft = inkLeft - left, marginRight = right - inkRight;
  const s32 marginTop = inkTop - top, marginBottom = bottom - inkBottom;
  EXPECT_LE(std::abs(marginLeft - marginRight), 3) << c.what << ": letters " << inkLeft << " - " << inkRight
                                                   << " on a plate " << left << " - " << right;
  EXPECT_LE(std::abs(marginTop - marginBottom), 12) << c.what << ": letters " << inkTop << " - " << inkBottom
                                                   << " on a plate " << top << " - " << bottom;
  EXPECT_GT(std::min(marginLeft, marginRight), 2) << c.what << ": letters at the plate's edge";
  EXPECT_GT(std::min(marginTop, marginBottom), 0) << c.what << ": letters at the plate's edge";
  // The letters' colour against the plate's: a contrast a reader can take.
  const f32 a = luminance(letter), b = luminance(c.plate);
  const f32 contrast = (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
  EXPECT_GE(contrast, 3.0f) << c.what << ": letters " << letter[0] << " " << letter[1] << " " << letter[2];
}

INSTANTIATE_TEST_SUITE_P(Captions, SampleBundleCaptionsFrame, ::testing::ValuesIn(kCaptions),
                         [](const ::testing::TestParamInfo<Caption>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

}  // namespace
