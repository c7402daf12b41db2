// The sample courtroom held landscape, its frames read back on Mesa: the
// court record opened to present shows the held evidence's pictures on its
// page and a tap on a thumbnail puts the item's picture in the large one
// beside its plate; while the record waits for an item the gauge blinks the
// segment a wrong one risks red above it (the present's own preview of 20),
// and after the story's penalty of 40 the two left segments are grey, their
// flash gone with their break. The court's words are read where the player
// looks: the shout bubble's big letters, the banner's title, the plate's
// description wrapped and bare, and no caption of the bar's buttons is one
// the bundle marks unused. The press and present buttons are gone while a
// press or a wrong item's answer speaks, and the lost trial's cover hides
// the whole picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/gui/rGUIMessage.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/menu/uCheckMainGUI.h"
#include "tests/game/court/SampleCourtroomFixture.h"

namespace {

using namespace sample_courtroom;
using RGB = std::array<int, 3>;

// The story's pictures (data/textures.txt): the photo, the report; the
// plate's face (data/gui/layouts.txt).
constexpr RGB kPhotoRgb = {180, 220, 220}, kReportRgb = {217, 93, 131}, kPlateRgb = {90, 70, 50};
// A thumbnail's picture, in pixels of the view.
constexpr size_t kPicture = 128 * 128;
// The gauge layout's colours of a segment: full, at risk, empty; the
// corner of the view the gauge stands in.
constexpr RGB kFull = {0, 200, 0}, kRisk = {230, 0, 0}, kEmpty = {60, 60, 60};
// The press and present plates (the bar's layout), in their own colours and
// in the darker look they wait in.
constexpr RGB kPressRgb = {170, 90, 70}, kPressDark = {102, 54, 42};
constexpr RGB kPresentRgb = {90, 150, 80}, kPresentDark = {54, 90, 48};
constexpr size_t kButtonPlate = 200 * 48;
constexpr s32 kGaugeRight = 420, kGaugeBottom = 200;
// The gauge's plate and the flash of a breaking segment.
constexpr RGB kGaugePlate = {20, 20, 20}, kFlash = {255, 160, 0};
// The banner's band ("court_main").
constexpr RGB kBannerRgb = {40, 60, 160};
// The message window's plate ("sys_window") and the game over's cover
// ("title_gameover"); the landscape picture's width, which the view holds at
// its far end beside the screen frame's band.
constexpr RGB kWindowRgb = {24, 32, 72}, kCoverRgb = {60, 0, 0};
constexpr s32 kPictureWidth = 1066, kScreenWidth = 960;
// The court record's page arrows in their two looks ("object").
constexpr RGB kArrowOff = {90, 80, 60}, kArrowOn = {220, 200, 120};
// The bundle's mark of a message no screen uses (data/messages.txt).
constexpr const char* kUnused = "(unused)";
// The bar's court record and menu plates, in their own colour and dimmed;
// the page-clear panel's corner signs (inactive, shown) and the box of
// each corner's base and sign, in the layouts' points.
constexpr RGB kBarPlate = {70, 110, 170}, kBarPlateDim = {27, 44, 82};
constexpr RGB kSignInactive = {120, 120, 120}, kSignShown = {255, 255, 255};
constexpr struct {
  const char* what;
  s32 left, top, right, bottom;
} kPageClearCorners[] = {{"the left page-clear corner", 20, 570, 100, 630},
                         {"the right page-clear corner", 860, 570, 940, 630}};
// The chapter end's command in the story and its card's board (the check
// screen's layout).
constexpr u32 kChapterEnd = 397;
constexpr RGB kCardBoardRgb = {20, 30, 60};
// Where a touch turns a page: the middle, off every button.
constexpr f32 kTurnX = 480, kTurnY = 300;

bool near(const u8* p, const RGB& want, int tolerance) {
  return std::abs(p[0] - want[0]) <= tolerance && std::abs(p[1] - want[1]) <= tolerance &&
         std::abs(p[2] - want[2]) <= tolerance;
}

class SampleCourtroomFrames : public SampleCourtroomFixture {
 protected:
  SampleCourtroomFrames() : SampleCourtroomFixture(true) {}

  std::vector<u8> view() { return h.readView(&mW, &mH); }
  const u8* at(const std::vector<u8>& px, s32 x, s32 y) const { return &px[(size_t(y) * size_t(mW) + size_t(x)) * 4]; }
  size_t colour(const RGB& rgb) { return colourIn(view(), rgb); }
  static size_t colourIn(const std::vector<u8>& px, const RGB& rgb) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) n += near(&px[i], rgb, 3);
    return n;
  }
  // The press and present plates' pixels, in either look.
  size_t barButtons() {
    const std::vector<u8> px = view();
    size_t n = 0;
    for (const RGB& rgb : {kPressRgb, kPressDark, kPresentRgb, kPresentDark}) n += colourIn(px, rgb);
    return n;
  }
  // The looks of the gauge's five segments, left to right ('F' full, 'R'
  // at risk, 'E' empty, '.' not seen), or "" without a gauge on screen.
  // The gauge's rows are those of its green and red; its span, that of its
  // three colours on those rows.
  std::string looks() {
    const std::vector<u8> px = view();
    s32 top = kGaugeBottom, bottom = -1;
    for (s32 y = 0; y < kGaugeBottom; ++y)
      for (s32 x = 0; x < kGaugeRight; ++x)
        if (near(at(px, x, y), kFull, 6) || near(at(px, x, y), kRisk, 6)) top = std::min(top, y), bottom = y;
    if (bottom < 0) return "";
    auto kind = [&](const u8* p) { return near(p, kFull, 6) ? 0 : near(p, kRisk, 6) ? 1 : near(p, kEmpty, 6) ? 2 : -1; };
    s32 left = kGaugeRight, right = -1;
    for (s32 y = top; y <= bottom; ++y)
      for (s32 x = 0; x < kGaugeRight; ++x)
        if (kind(at(px, x, y)) >= 0) left = std::min(left, x), right = std::max(right, x);
    std::string out;
    const s32 width = right - left + 1;
    for (s32 i = 0; i < uMentalGaugeGUI::SEGMENT_NUM; ++i) {
      std::array<u32, 3> n{};
      for (s32 y = top; y <= bottom; ++y)
        for (s32 x = left + i * width / 5; x < left + (i + 1) * width / 5; ++x)
          if (const s32 k = kind(at(px, x, y)); k >= 0) ++n[size_t(k)];
      const auto most = std::max_element(n.begin(), n.end());
      out += *most == 0 ? '.' : "FRE"[most - n.begin()];
    }
    return out;
  }

  // The light pixels (a label's letters) inside the box of a colour's pixels.
  size_t lightInside(const RGB& rgb) {
    const std::vector<u8> px = view();
    s32 left = mW, right = -1, top = mH, bottom = -1;
    for (s32 y = 0; y < mH; ++y)
      for (s32 x = 0; x < mW; ++x)
        if (near(at(px, x, y), rgb, 3)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = y;
    size_t n = 0;
    for (s32 y = top; y <= bottom; ++y)
      for (s32 x = left; x <= right; ++x) n += at(px, x, y)[0] > 180 && at(px, x, y)[1] > 180 && at(px, x, y)[2] > 180;
    return n;
  }

  // What of the bar's plates and the page-clear panel's corners is seen on a
  // picture they have left ("" nothing): the signs' colours in a corner, and
  // with `under` any colour but that one there (the bases are see-through).
  std::string panelLeftOver(const std::vector<u8>& px, const RGB* under) {
    std::string out;
    for (const RGB& rgb : {kBarPlate, kBarPlateDim})
      if (const size_t n = colourIn(px, rgb)) out += std::to_string(n) + " pixels of the bar's plates; ";
    const s32 left = mW - kPictureWidth;
    for (const auto& c : kPageClearCorners) {
      size_t n = 0;
      for (s32 y = c.top; y < c.bottom; ++y)
        for (s32 x = left + c.left; x < left + c.right; ++x) {
          const u8* p = at(px, x, y);
          n += near(p, kSignInactive, 3) || near(p, kSignShown, 3) || (under && !near(p, *under, 3));
        }
      if (n) out += std::to_string(n) + " pixels on " + c.what + "; ";
    }
    return out;
  }

  struct Box {
    s32 left, top, right, bottom;
    bool empty() const { return right < left; }
  };
  // The box of a colour's pixels.
  Box boxOf(const std::vector<u8>& px, const RGB& rgb, int tolerance) const {
    Box b{mW, mH, -1, -1};
    for (s32 y = 0; y < mH; ++y)
      for (s32 x = 0; x < mW; ++x)
        if (near(at(px, x, y), rgb, tolerance))
          b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y), b.bottom = y;
    return b;
  }
  static bool light(const u8* p) { return p[0] > 180 && p[1] > 180 && p[2] > 180; }
  static bool pale(const u8* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; }

  // A shout as the player sees it: the most letters (pixels off the
  // bubble's pale plate inside it) of a frame that shows the plate, and
  // which pixels they were; frames until the shout has come and gone. The
  // shout's flash tints the plate, so the plate is its pale pixels.
  struct Shout {
    size_t letters = 0;
    std::vector<bool> mask;
  };
  Shout watchShout() {
    Shout best;
    bool seen = false;
    for (u32 i = 0; i < 400; ++i) {
      h.frame();
      const bool playing = h.onGameValue([] { return units()->getObjectionGUI()->isPlaying(); });
      if (!playing) {
        if (seen) break;
        continue;
      }
      seen = true;
      const std::vector<u8> px = view();
      // The plate: the rows, then the columns, mostly pale.
      Box b{mW, mH, -1, -1};
      for (s32 y = 0; y < mH; ++y) {
        s32 n = 0;
        for (s32 x = 0; x < mW; ++x) n += pale(at(px, x, y));
        if (n > mW / 4) b.top = std::min(b.top, y), b.bottom = y;
      }
      for (s32 x = 0; x < mW && b.bottom >= 0; ++x) {
        s32 n = 0;
        for (s32 y = b.top; y <= b.bottom; ++y) n += pale(at(px, x, y));
        if (n > (b.bottom - b.top + 1) / 2) b.left = std::min(b.left, x), b.right = x;
      }
      // Not while the flash lights the whole picture.
      if (b.empty() || b.right - b.left > mW * 3 / 4 || b.bottom - b.top > mH / 2) continue;
      size_t plate = 0, letters = 0;
      std::vector<bool> mask(size_t(mW) * size_t(mH));
      for (s32 y = b.top; y <= b.bottom; ++y)
        for (s32 x = b.left; x <= b.right; ++x) {
          const bool off = !pale(at(px, x, y));
          plate += !off;
          letters += off;
          mask[size_t(y) * size_t(mW) + size_t(x)] = off;
        }
      if (plate > 5000 && letters > best.letters) best = {letters, mask};
    }
    EXPECT_TRUE(seen) << "a shout played";
    return best;
  }

  // The captions of the bar's shown buttons that the bundle marks unused.
  std::vector<std::string> unusedCaptions() {
    return h.onGameValue([] {
      std::vector<std::string> out;
      uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
      auto check = [&](const char* who, s32 no, const rGUIMessage* file, const cGUIObjMessage* label, bool shown) {
        const char* text = file && label && shown ? file->getMessage(no) : nullptr;
        if (text && std::strstr(text, kUnused)) out.push_back(std::string(who) + " message " + std::to_string(no));
      };
      for (s32 slot = 0; slot < 15; ++slot) {
        const cSubPanelButton* b = bar->getButtonAt(slot);
        check(("slot " + std::to_string(slot)).c_str(), b->mMessageNo, b->mpMessageRes, b->mpObjMess,
              b->mpInst && b->mpInst->isVisible() && b->mState != 0);
      }
      for (s32 i = 0; i < 2; ++i) {
        const cSubPanelButtonIOS* b = bar->getButtonIOS(i);
        check(("extra " + std::to_string(i)).c_str(), b->mMessageNo, b->mpMessageRes, b->mpObjMess,
              b->mpInst && b->mpInst->isVisible() && b->mProc != 0);
      }
      return out;
    });
  }

  s32 mW = 0, mH = 0;
};

// A present and a press each shout their own word in big letters on the
// bubble's plate.
TEST_F(SampleCourtroomFrames, TheShoutBubbleCallsItsWordInBigLetters) {
  ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
  ASSERT_NO_FATAL_FAILURE(present(0, kReport));
  const Shout presented = watchShout();
  EXPECT_GT(presented.letters, 500u) << "the present's shout";
  ASSERT_TRUE(playUntil([&] { return atStatement("post") && !onLabel("wrong"); }, 2000)) << where();
  ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
  ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESS));
  const Shout pressed = watchShout();
  EXPECT_GT(pressed.letters, 500u) << "the press's shout";
  EXPECT_NE(presented.mask, pressed.mask) << "the two shouts call different words";
}

// The testimony's banner carries its title in light letters on its band.
TEST_F(SampleCourtroomFrames, TheTestimonyBannerShowsItsTitle) {
  h.frames(2);
  const std::vector<u8> px = view();
  const Box band = boxOf(px, kBannerRgb, 3);
  ASSERT_FALSE(band.empty()) << "the banner is shown during the testimony";
  EXPECT_GT(band.right - band.left, mW / 2);
  size_t letters = 0;
  for (s32 y = band.top; y <= band.bottom; ++y)
    for (s32 x = band.left; x <= band.right; ++x) letters += light(at(px, x, y));
  EXPECT_GT(letters, 200u) << "the title's letters";
}

// The report's description runs past one line of the plate: it wraps onto
// a second line inside the plate, and the record's page arrows stay off it.
TEST_F(SampleCourtroomFrames, ThePlatesDescriptionWrapsInsideThePlateWithNothingOverIt) {
  ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESENT));
  ASSERT_TRUE(h.waitUntil([&] { return ctrl()->mState == 3 && !ctrl()->isStateChanging() && file()->isAtRest(); }, 200))
      << where();
  ASSERT_NO_FATAL_FAILURE(tapThumbnail(1));
  ASSERT_TRUE(h.waitUntil([] { return file()->isAtRest(); }, 200));
  h.frames(2);
  const std::vector<u8> px = view();
  const Box plate = boxOf(px, kPlateRgb, 3);
  ASSERT_FALSE(plate.empty()) << "the plate";
  // The rows with letters in two blocks, the name's and the description's,
  // apart by more than the gap between two lines of one text.
  constexpr s32 kBlockGap = 8;
  std::vector<std::pair<s32, s32>> blocks;
  s32 over = 0;
  for (s32 y = plate.top; y <= plate.bottom; ++y) {
    bool lit = false;
    for (s32 x = plate.left; x <= plate.right; ++x) {
      lit = lit || light(at(px, x, y));
      over += near(at(px, x, y), kArrowOff, 3) || near(at(px, x, y), kArrowOn, 3);
    }
    if (!lit) continue;
    if (blocks.empty() || y - blocks.back().second > kBlockGap) blocks.push_back({y, y});
    blocks.back().second = y;
  }
  ASSERT_EQ(blocks.size(), 2u) << "the name and the description";
  const s32 name = blocks[0].second - blocks[0].first + 1, text = blocks[1].second - blocks[1].first + 1;
  EXPECT_GT(text * 2, name * 3) << "the description on two lines, the name on one";
  EXPECT_EQ(over, 0) << "a page arrow drawn over the plate";
}

// Through the testimony's statements, pressed one after the other, and back
// from the court record, no shown button of the bar is captioned with a
// message the bundle marks unused.
TEST_F(SampleCourtroomFrames, NoButtonOfTheBarShowsAnUnusedCaption) {
  using V = std::vector<std::string>;
  EXPECT_EQ(unusedCaptions(), V{}) << "post";
  ASSERT_NO_FATAL_FAILURE(press("post", "press_post", "glass"));
  h.frames(4);
  EXPECT_EQ(unusedCaptions(), V{}) << "glass";
  ASSERT_NO_FATAL_FAILURE(press("glass", "press_glass", "clock"));
  h.frames(4);
  EXPECT_EQ(unusedCaptions(), V{}) << "clock";
  ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESENT));
  ASSERT_TRUE(h.waitUntil([&] { return ctrl()->mState == 3 && !ctrl()->isStateChanging(); }, 200)) << where();
  h.frames(4);
  EXPECT_EQ(unusedCaptions(), V{}) << "the record open to present";
}

// The press and present buttons stand above the message window, darker
// while the witness speaks and in their own colours once the statement
// waits; the show gives each its type and with it its label.
TEST_F(SampleCourtroomFrames, ThePressAndPresentButtonsShowTheirLooksAndLabels) {
  EXPECT_GT(colour(kPressDark) + colour(kPressRgb), kButtonPlate * 4 / 5) << "press while the statement types";
  EXPECT_GT(colour(kPresentDark) + colour(kPresentRgb), kButtonPlate * 4 / 5) << "present while the statement types";
  ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
  h.frames(2);
  const struct {
    s32 type;
    RGB rgb;
    s32 message;
  } buttons[] = {{cSubPanelButtonIOS::TYPE_PRESS, kPressRgb, 8}, {cSubPanelButtonIOS::TYPE_PRESENT, kPresentRgb, 24}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.type);
    const size_t plate = colour(b.rgb);
    EXPECT_GT(plate, kButtonPlate * 4 / 5);
    EXPECT_LT(plate, kButtonPlate);
    EXPECT_GT(lightInside(b.rgb), 40u) << "the label's letters";
    const auto [type, message] = h.onGameValue([&] {
      const cSubPanelButtonIOS* button = ctrl()->getButtonGUI()->getButtonIOSByType(b.type);
      return std::pair{button->mType, button->mMessageNo};
    });
    EXPECT_EQ(type, b.type);
    EXPECT_EQ(message, b.message);
  }
}

// The press and present buttons leave with the testimony: through the pages
// of a press and of a wrong item's answer neither is drawn, in either look,
// and both come back with the statement that follows.
TEST_F(SampleCourtroomFrames, ThePressAndPresentButtonsAreGoneWhileAPressOrAWrongItemSpeaks) {
  const struct {
    const char* road;
    std::function<void()> start;
    const char* label;
  } roads[] = {
      {"a press", [&] { tapExtra(cSubPanelButtonIOS::TYPE_PRESS); }, "press_post"},
      {"a wrong item", [&] { present(0, kReport); }, "wrong"},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
    ASSERT_NO_FATAL_FAILURE(r.start());
    ASSERT_TRUE(playUntil([&] { return onLabel(r.label); }, 300)) << where();
    u32 looked = 0;
    size_t drawn = 0;
    while (!playUntil([&] { return !onLabel(r.label); }, 1) && looked < 3000) {
      ++looked;
      drawn += barButtons();
    }
    EXPECT_GT(looked, 30u) << "frames of the conversation";
    EXPECT_EQ(drawn, 0u) << "press or present pixels over " << looked << " frames";
    ASSERT_TRUE(playUntil([] { return sce()->isOperable() && (sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY); }, 2000))
        << where();
    h.frames(2);
    EXPECT_GT(colour(kPressRgb), kButtonPlate * 4 / 5) << "press back at the statement";
    EXPECT_GT(colour(kPresentRgb), kButtonPlate * 4 / 5) << "present back at the statement";
  }
}

// A page of the single layout shows no second sign at the left corner: that
// sign belongs to the layout with two.
TEST_F(SampleCourtroomFrames, APageOfTheSingleLayoutShowsOneSign) {
  ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
  ASSERT_NO_FATAL_FAILURE(present(0, kReport));
  ASSERT_TRUE(playUntil([&] { return onLabel("wrong") && atPageEnd(); }, 300)) << where();
  ASSERT_EQ(h.onGameValue([] { return ctrl()->getPageClearGUI()->mResType; }), s32(uSubPanelPageClearGUI::LAYOUT_SINGLE));
  h.frames(2);
  const std::vector<u8> px = view();
  const s32 left = mW - kPictureWidth;
  const auto& c = kPageClearCorners[0];
  size_t signs = 0;
  for (s32 y = c.top; y < c.bottom; ++y)
    for (s32 x = left + c.left; x < left + c.right; ++x)
      signs += near(at(px, x, y), kSignInactive, 3) || near(at(px, x, y), kSignShown, 3);
  EXPECT_EQ(signs, 0u) << c.what;
}

// The lost trial's cover hides the courtroom: it reaches the picture's right
// edge past the 960 x 640 screen its layout is made for, and nothing of the
// testimony (the bar's press and present, the message window, the banner,
// the gauge) is drawn over it.
TEST_F(SampleCourtroomFrames, TheGameOverCoversThePictureWithNothingOfTheTestimonyOnIt) {
  for (s32 n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
    ASSERT_NO_FATAL_FAILURE(present(0, kReport));
    ASSERT_TRUE(playUntil([&] { return onLabel("wrong"); }, 300)) << where();
    if (n < 3) {
      ASSERT_TRUE(playUntil([&] { return atStatement("post"); }, 2000)) << where();
    }
  }
  // The cover opens once the bar and the page-clear panel have left.
  ASSERT_TRUE(playUntil(
      [] {
        const uGameOverGUI* menu = units()->getGameOverGUI().get();
        return menu && menu->isBusy();
      },
      2000))
      << where();
  h.onGame([] {
    EXPECT_EQ(ctrl()->mState, 0);
    EXPECT_FALSE(ctrl()->isStateChanging()) << "the bar still leaving as the cover opens";
  });
  ASSERT_TRUE(playUntil(
      [] {
        const uGameOverGUI* menu = units()->getGameOverGUI().get();
        return menu && menu->isSelecting();
      },
      2000))
      << where();
  h.frames(2);
  const std::vector<u8> px = view();
  const s32 left = mW - kPictureWidth;
  ASSERT_GE(left, 0);
  size_t band = 0;
  for (s32 y = 0; y < mH; ++y)
    for (s32 x = left + kScreenWidth; x < mW; ++x) band += near(at(px, x, y), kCoverRgb, 3);
  EXPECT_EQ(band, size_t(kPictureWidth - kScreenWidth) * size_t(mH)) << "the cover over the right band";
  const struct {
    const char* what;
    RGB rgb;
  } court[] = {{"press", kPressRgb},       {"press waiting", kPressDark}, {"present", kPresentRgb},
               {"present waiting", kPresentDark}, {"message window", kWindowRgb},  {"banner", kBannerRgb},
               {"gauge's full segment", kFull},   {"gauge's empty segment", kEmpty}, {"gauge's plate", kGaugePlate},
               {"gauge's flash", kFlash}};
  for (const auto& c : court) EXPECT_EQ(colourIn(px, c.rgb), 0u) << c.what << " over the cover";
  EXPECT_EQ(panelLeftOver(px, &kCoverRgb), "");
}

// The chapter end's card stands alone once the bar and the page-clear
// panel have left, the pages before it turned by touches as a player turns
// them.
TEST_F(SampleCourtroomFrames, TheChapterEndsCardHasNothingOfTheCourtroomOnIt) {
  ASSERT_NO_FATAL_FAILURE(press("post", "press_post", "glass"));
  ASSERT_NO_FATAL_FAILURE(press("glass", "press_glass", "clock"));
  ASSERT_NO_FATAL_FAILURE(present(0, kPhoto));
  ASSERT_TRUE(playUntil([&] { return onLabel("objection"); }, 300)) << where();
  // The pages are turned as a player turns them, by a touch on the screen.
  bool ended = false;
  for (u32 i = 0; i < 3000 && !ended; ++i) {
    bool turn = false;
    h.onGame([&] {
      ended = player()->mExtendRoutine == kChapterEnd;
      turn = !ended && atPageEnd() && player()->mRoutineTimer > 10;
    });
    if (turn)
      touchAt(kTurnX, kTurnY);
    else
      h.frame();
  }
  ASSERT_TRUE(ended) << where();
  ASSERT_TRUE(playUntil(
      [&] {
        const uScriptPlayer* p = player();
        return p->mExtendRoutine == kChapterEnd && p->mRoutineNo == 6 && units()->isExistCheckMainGUI() &&
               units()->getCheckMainGUI()->isPanelAnimationEnd();
      },
      3000))
      << where();
  // The bar leaves as the card comes; the card then waits with neither.
  ASSERT_TRUE(h.waitUntil([] { return ctrl()->mState == 0 && !ctrl()->isStateChanging(); }, 300)) << where();
  h.frames(2);
  const std::vector<u8> px = view();
  EXPECT_GT(colourIn(px, kCardBoardRgb), 0u) << "the card";
  EXPECT_EQ(panelLeftOver(px, nullptr), "");
}

// A wrong item's damage flashes on the gauge's breaking segments only while
// they break: nothing of the flash is left in the scene afterwards, through
// the answer's pages and back at the statement.
TEST_F(SampleCourtroomFrames, AWrongItemsFlashStaysOnTheGaugeWhileItBreaksAndLeavesNothing) {
  ASSERT_TRUE(h.waitUntil([] { return sce()->isOperable(); }, 600)) << where();
  EXPECT_EQ(colour(kFlash), 0u) << "before the wrong item";
  ASSERT_NO_FATAL_FAILURE(present(0, kReport));
  ASSERT_TRUE(playUntil([&] { return onLabel("wrong"); }, 300)) << where();
  u32 flashed = 0, after = 0, left = 0;
  Box off{0, 0, -1, -1};
  for (u32 i = 0; i < 3000 && !playUntil([&] { return atStatement("post"); }, 1); ++i) {
    const std::vector<u8> px = view();
    const Box b = boxOf(px, kFlash, 3);
    if (b.empty()) continue;
    if (h.onGameValue([] { return units()->getMentalGaugeGUI()->isDamageAnim(); })) {
      ++flashed;
      if (b.right >= kGaugeRight || b.bottom >= kGaugeBottom) off = b;
    } else {
      ++after;
      left = u32(colourIn(px, kFlash));
    }
  }
  ASSERT_TRUE(h.onGameValue([&] { return atStatement("post"); })) << where();
  EXPECT_GT(flashed, 0u) << "the breaking segments flash";
  EXPECT_TRUE(off.empty()) << "a flash off the gauge at (" << off.left << ", " << off.top << ")-(" << off.right << ", "
                           << off.bottom << ")";
  EXPECT_EQ(after, 0u) << "frames with " << left << " pixels of the flash after the damage";
  EXPECT_EQ(colour(kFlash), 0u) << "back at the statement";
}

TEST_F(SampleCourtroomFrames, TheCourtRecordShowsTheHeldEvidenceAndATapPutsAnItemBesideItsPlate) {
  EXPECT_EQ(colour(kPhotoRgb), 0u) << "the record is closed at the testimony";
  EXPECT_EQ(colour(kReportRgb), 0u);
  ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESENT));
  ASSERT_TRUE(h.waitUntil([&] { return ctrl()->mState == 3 && !ctrl()->isStateChanging() && file()->isAtRest(); }, 200))
      << where();
  h.frames(2);
  // Opened to present: each item in its thumbnail only, no plate, until a
  // thumbnail is chosen.
  const size_t photo = colour(kPhotoRgb), report = colour(kReportRgb);
  EXPECT_GT(photo, kPicture / 2);
  EXPECT_GT(report, kPicture / 2);
  EXPECT_LT(photo, kPicture * 5 / 4);
  EXPECT_LT(report, kPicture * 5 / 4);
  EXPECT_LT(colour(kPlateRgb), kPicture / 10);
  // A tap on each thumbnail puts its picture in the large one as well and
  // shows the plate.
  for (const s32 item : {0, 1}) {
    SCOPED_TRACE(item);
    ASSERT_NO_FATAL_FAILURE(tapThumbnail(item));
    ASSERT_TRUE(h.waitUntil([] { return file()->isAtRest(); }, 200));
    h.frames(2);
    const size_t chosen = colour(item == 0 ? kPhotoRgb : kReportRgb);
    const size_t other = colour(item == 0 ? kReportRgb : kPhotoRgb);
    EXPECT_GE(chosen, (item == 0 ? photo : report) + kPicture * 3 / 4) << "the large picture";
    EXPECT_NEAR(f64(other), f64(item == 0 ? report : photo), f64(kPicture) / 10) << "the other in its thumbnail only";
    EXPECT_GT(colour(kPlateRgb), kPicture) << "the plate";
  }
}

TEST_F(SampleCourtroomFrames, APresentBlinksTheSegmentAtRiskAndAWrongItemLeavesTheTwoLeftGrey) {
  EXPECT_EQ(looks(), "FFFFF");
  ASSERT_NO_FATAL_FAILURE(present(0, kReport));
  // Every look the gauge shows on the way back to the statement, in order.
  std::vector<std::string> seen;
  std::string all;
  for (u32 i = 0; i < 2000 && !playUntil([&] { return atStatement("post") && !onLabel("wrong"); }, 1); ++i) {
    const std::string l = looks();
    if (!l.empty() && (seen.empty() || seen.back() != l)) seen.push_back(l), all += l + " ";
  }
  ASSERT_TRUE(h.onGameValue([&] { return atStatement("post"); })) << where();
  ASSERT_FALSE(seen.empty()) << "the gauge was never drawn";
  EXPECT_NE(std::find(seen.begin(), seen.end(), "RFFFF"), seen.end()) << all;
  EXPECT_EQ(seen.back(), "EEFFF") << all;
  EXPECT_EQ(looks(), "EEFFF");
  EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 100 - kPenalty);
}

}  // namespace
