// The sample courtroom held landscape, its frames read back on Mesa: the
// court record opened to present shows the held evidence's pictures on its
// page and a tap on a thumbnail puts the item's picture in the large one
// beside its plate; while the record waits for an item the gauge blinks the
// segment a wrong one risks red above it (the present's own preview of 20),
// and after the story's penalty of 40 the two left segments are grey.
#include <algorithm>
#include <cstdlib>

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

bool near(const u8* p, const RGB& want, int tolerance) {
  return std::abs(p[0] - want[0]) <= tolerance && std::abs(p[1] - want[1]) <= tolerance &&
         std::abs(p[2] - want[2]) <= tolerance;
}

class SampleCourtroomFrames : public SampleCourtroomFixture {
 protected:
  SampleCourtroomFrames() : SampleCourtroomFixture(true) {}

  std::vector<u8> view() { return h.readView(&mW, &mH); }
  const u8* at(const std::vector<u8>& px, s32 x, s32 y) const { return &px[(size_t(y) * size_t(mW) + size_t(x)) * 4]; }
  size_t colour(const RGB& rgb) {
    const std::vector<u8> px = view();
    size_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) n += near(&px[i], rgb, 3);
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

  s32 mW = 0, mH = 0;
};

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
