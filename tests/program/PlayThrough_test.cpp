// The program as a player plays it: kw2 as built, with the bundle beside
// it and a fresh user root, in a window on a private X display, driven by
// real X input (XTest) and checked by the picture the X server shows and by
// the sound it wrote to a WAV file. A few runs of the program, each from a
// fresh start, so that a screen that cannot be left today does not hold up
// the steps after it. With KX_PLAYTHROUGH_WATCH=1 the runs open their window
// on the current DISPLAY instead, to be watched. Skipped without Xvfb.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/ios/XvfbDisplay.h"
#include "tests/support/KxProgramRun.h"
#include "tests/support/KxXWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// A quick click the program does not answer is a failure; it is retried as a
// long press so that the run goes on.
constexpr bool kLostQuickClickFails = true;
// How long a quick click may take to be answered before it counts as lost.
constexpr int kClickAnswerMs = 5000;
constexpr int kLongPressMs = 300;
// The pages whose typing is listened for: each types to its end unclicked.
constexpr const char* kHeardTyping[] = {"sce00 page 3", "sce00 guard", "sce01 page 2", "court: the guard's name"};
// A page's lines that have just begun typing: a few letters' pixels.
constexpr int kJustBegunText = 150;
constexpr int kPollMs = 60;
// The program runs 30 frames a second. The waits below are in the program's
// time: one is over when the time has passed and the program has drawn its
// frames, or when kSlowest times the time has passed (a program that stopped
// drawing), so a loaded machine or a sanitizer's slower build gets the same
// frames an idle one does.
constexpr long kFramesPerSecond = 30;
constexpr int kSlowest = 8;
// How long the picture may take to settle before the step goes on anyway.
constexpr int kSettleMs = 5000;
// Each step's time-out: generous, for a loaded machine and a software renderer.
constexpr int kStepMs = 30000;
// Checks of known faults wait this long for what they look for.
constexpr int kKnownFaultMs = 4000;

// ---- where the layouts' points are in the window ----

// The game's picture held in landscape: the layouts place their instances in
// this space, the 960 x 640 ones from its top left (a band at its right edge
// stays theirs to leave empty).
constexpr double kPictureWidth = 1066, kPictureHeight = 640;

struct Point {
  double x, y;
};
struct Rect {
  double x, y, w, h;
};

// The window shows the picture scaled with its aspect kept, centred between
// black bands (as the window host's picture rectangle puts it).
struct WindowPoint {
  int x, y;
};
WindowPoint toWindow(Point p, int windowWidth, int windowHeight) {
  const double fit = std::min(windowWidth / kPictureWidth, windowHeight / kPictureHeight);
  const double left = (windowWidth - kPictureWidth * fit) / 2, top = (windowHeight - kPictureHeight * fit) / 2;
  return {int(std::lround(left + p.x * fit)), int(std::lround(top + p.y * fit))};
}

// ---- the probes, from the layouts (data/gui/layouts.txt unless named) ----

// "UI\4_menu\40_title\drologo": board 2 at (120, 80) 720 x 480, bar 3 at
// (200, 200) 560 x 80.
constexpr Point kLogoBoard = {300, 450};
constexpr uint32_t kLogoBoardColour = 0x1ea05a;  // 30 160 90
constexpr Point kLogoBar = {480, 240};
constexpr uint32_t kLogoBarColour = 0xe68214;  // 230 130 20
// "title_logo_eng": logo 10 at (480, 200), its face -300..300 x -60..60; the
// name 68 at (416, 186) 300 x 32 in the middle.
constexpr Point kTitleLogo = {200, 150};
constexpr uint32_t kTitleLogoColour = 0xe6c850;  // 230 200 80
// "title_tapscreen": the prompt's text 4 at (330, 445) 300 x 30, on its plate.
constexpr Rect kTapPromptText = {330, 445, 300, 30};
constexpr Point kTapPrompt = {480, 460};  // prompt 3
// "ios_title": new game 11 at (330, 330), a 300 x 60 face, label 7 at
// (12, 15) 276 x 30; extras 80 at (330, 410); the side buttons' 100 x 50
// faces: options 74 at (40, 570), manual 75 at (160, 570), cloud 96 at (280, 570).
constexpr Point kNewGame = {480, 360};
constexpr Point kNewGameFace = {334, 386};
constexpr Rect kNewGameLabel = {342, 345, 276, 30};
constexpr uint32_t kModeButtonColour = 0x323c82;  // 50 60 130
constexpr Point kContinueFace = {334, 276};  // continue 78 at (330, 250)
constexpr Point kOptions = {90, 595};
constexpr Point kManual = {210, 595};
constexpr Point kCloud = {330, 595};
constexpr Point kOptionsFace = {44, 574};
constexpr uint32_t kSideButtonColour = 0x46465a;  // 70 70 90
constexpr uint32_t kDecidedColour = 0xdcdcff;     // 220 220 255, decided
// "common_bg": the menus' wall, 960 x 640.
constexpr Point kWall = {500, 600};
constexpr uint32_t kWallColour = 0x1e3c78;  // 30 60 120
// "UI\4_menu\40_title\data": the save screen's first slot panel, 800 x 150
// around (480, 195), in its empty look.
constexpr Point kSaveSlot = {480, 240};
constexpr uint32_t kEmptySlotColour = 0x1e2846;  // 30 40 70
// The options screen's first page: the music's and the sound effects' mute
// switches.
constexpr Point kBgmMute = {430, 130};
constexpr Point kSeMute = {430, 230};
// The system file in the user folder.
const char* const kSystemFile = "Documents/kw2/Savedata/kw2_sys.dat";
// "ios_sys_panel00": the common back button 21 at (16, 16), its plate 120 x 44.
constexpr Point kBackButton = {76, 38};
// "option": the title 20 at (480, 40), its caption somewhere along the top.
constexpr Rect kOptionsTitle = {180, 10, 600, 50};
constexpr Rect kOptionsTitleMiddle = {440, 20, 80, 40};
// "ios_manual" (480 x 320, shown at twice its size): the topics' panels.
constexpr uint32_t kManualPanelColour = 0x3c508c;  // 60 80 140

// tools/story/KxStorySample.cpp: the message window's plate at (83, 470),
// 900 x 150, and the text box at (103, 510) 860 x 100 with the name's line
// above it (the story's court record button, sys_panel03 slot 2, stands
// above the plate at (560, 430), 240 x 70); the plate is probed near its two
// ends, beside the text box.
constexpr Point kPlateCorners[] = {{90, 560}, {975, 500}};
constexpr uint32_t kPlateColour = 0x182048;  // 24 32 72
constexpr Rect kText = {90, 478, 880, 134};
// The page's lines without the name's, for the colours of the words; the
// second line, a line's height (about 20) below the first.
constexpr Rect kLines = {90, 506, 880, 106};
constexpr Rect kSecondLine = {103, 528, 560, 20};
// "sys_panel03": the backlog 24 and menu 25 buttons (110 x 44, centred) at
// (780, 142) and (900, 142), lit while the story takes input; the command
// slot 3 (the backlog's back, 240 x 70) at (160, 440); press 38 and present
// 40 (200 x 48) at (130, 380) and (830, 380).
constexpr Point kLog = {780, 142};
constexpr Rect kLogPlate = {725, 120, 110, 44};
// The court record button, slot 2 (240 x 70) at (560, 430).
constexpr Rect kRecordButton = {440, 395, 240, 70};
constexpr Point kLogLit = {730, 126};
constexpr uint32_t kLogColour = 0x466eaa;  // 70 110 170
constexpr Point kMenu = {900, 142};
constexpr Point kBack = {160, 440};
// The backlog's read pages, somewhere above its back.
constexpr Rect kBacklogText = {40, 40, 900, 360};
constexpr Point kBackFace = {50, 412};
constexpr Point kPress = {130, 380};
constexpr Point kPressFace = {36, 362};
constexpr Rect kPressPlate = {30, 356, 200, 48};
constexpr uint32_t kPressColour = 0xaa5a46;         // 170 90 70
constexpr uint32_t kPressWaitingColour = 0x66362a;  // 102 54 42
constexpr Point kPresent = {830, 380};
// Where a click turns a page: the middle, off every button.
constexpr Point kAdvance = {480, 300};
// The choice's answers by the half of the picture a tap lands on.
constexpr Point kChoiceLeft = {250, 300};

// The courtroom (layout 5 of data/story/sce02.txt): the wall above the
// gauge's warning and beside the one on the stand, who is the guard in his
// orange, or Kate in her blue.
constexpr Point kCourtWall = {350, 100};
// The testimony's banner, the band along the top with its title.
constexpr Rect kBanner = {0, 25, 1066, 48};
constexpr uint32_t kCourtWallColour = 0x6e553c;  // 110 85 60
constexpr Point kStand = {530, 220};
// "gauge": gauge01 at (40, 110), segments 56 apart, 44 x 28, green when full.
constexpr Point kGaugeSegment0 = {40, 110};
constexpr double kGaugeStep = 56;
constexpr uint32_t kGaugeFullColour = 0x00c800;  // 0 200 0
// The gauge's plate (-30, -20) from gauge01, 284 x 40; a breaking
// segment's flash ("bomb"), which is gone once the segment has broken.
constexpr Rect kGaugePlate = {10, 90, 284, 40};
constexpr uint32_t kFlashColour = 0xffa000;  // 255 160 0
// "base": the court record's back at (53, 60) 960 x 322; the thumbnails
// (the evidence layout's 128 x 128 picture) at uCourtFileGUI's THUMB_X
// 260, 396, ... and THUMB_Y_LOW 418: the photo first, the report second;
// the record's present button is command slot 1 at (480, 560).
constexpr Point kRecordBack = {300, 200};
constexpr uint32_t kRecordBackColour = 0x463228;  // 70 50 40
constexpr Point kPhoto = {324, 482};
constexpr Point kReport = {460, 482};
constexpr Point kRecordPresent = {480, 560};
// The chosen item's large picture at uCourtFileGUI's LARGE_X 316 and
// LARGE_Y_LOW 238, as large as a thumbnail.
constexpr Point kLargePicture = {380, 302};
// "bigfont_eng": the shout's bubble 4 at (533, 320), 600 x 180.
constexpr Rect kBubble = {243, 240, 580, 160};
constexpr uint32_t kBubbleColour = 0xf0f0ff;  // 240 240 255
// "title_gameover": the shade 1066 x 640, continue 59 at (480, 280) and the
// title 60 at (480, 420), each a 360 x 90 plate around it; continue comes
// focused.
constexpr Point kShade = {20, 300};
constexpr Point kShadeRightBand = {1010, 320};
constexpr uint32_t kShadeColour = 0x3c0000;  // 60 0 0
constexpr Point kContinue = {480, 280};
constexpr Point kTitlePlate = {306, 380};
// The retry after continue takes some 73 frames, 2.4 s at 30 frames a
// second: the decided look and the panel's close (16), the pre-jump screen
// and the scenario's start (12), the courtroom's layout behind its white
// (11), its two characters (8), its fade in (15) and the window opening (7).
// Half of them are counted in frames, so a machine that draws 15 frames a
// second stretches the retry to nearly 4 s: the bound counts the program's
// frames, which a loaded machine does not stretch, and the time is printed.
constexpr long kRetryFrames = 100;
// "check_main": the chapter end's card, its board 800 x 560 around (480,
// 320), probed left of its picture and above the message window's plate,
// whose colour is near the board's; it takes a touch anywhere on it.
constexpr Point kCardBoard = {100, 300};
constexpr uint32_t kCardBoardColour = 0x141e3c;  // 20 30 60
constexpr Point kCardTouch = {480, 560};
// Where the bar's court record and menu plates stand, both on the card's
// board: the bar leaves as the card comes.
constexpr Point kCardUnderCourtRecord = {450, 400};
constexpr Point kCardUnderMenu = {850, 125};
// "check": the system message window's left (yes) button, a 220 x 56 plate
// at (330, 410), probed below and beside its label at its top left.
constexpr Point kWindowYes = {330, 410};
constexpr Point kWindowYesPlate = {430, 430};
constexpr uint32_t kWindowButtonColour = 0xe6e6e6;  // 230 230 230
// "data": a slot panel that holds a game, plain or focused.
constexpr uint32_t kSavedSlotColour = 0x283c78;         // 40 60 120
constexpr uint32_t kSavedFocusedSlotColour = 0x4664b4;  // 70 100 180

// ---- the picture ----

int channel(uint32_t c, int shift) { return int(c >> shift & 0xff); }
bool near(uint32_t a, uint32_t b, int tolerance = 12) {
  for (int s : {16, 8, 0})
    if (std::abs(channel(a, s) - channel(b, s)) > tolerance) return false;
  return true;
}
bool bright(uint32_t c) { return channel(c, 16) > 150 || channel(c, 8) > 150 || channel(c, 0) > 200; }
bool yellowish(uint32_t c) { return channel(c, 16) > 170 && channel(c, 8) > 150 && channel(c, 0) < 110; }
bool greenish(uint32_t c) { return channel(c, 8) > 150 && channel(c, 16) < 140 && channel(c, 0) < 160; }
bool bluish(uint32_t c) { return channel(c, 0) > 170 && channel(c, 16) < 150; }
bool orange(uint32_t c) { return near(c, kLogoBarColour, 30); }
bool white(uint32_t c) { return channel(c, 16) > 190 && channel(c, 8) > 190 && channel(c, 0) > 190; }

// One read-back of the window with the layouts' points mapped onto it.
struct Screen {
  KxXPicture picture;
  uint32_t at(Point p) const {
    const WindowPoint w = toWindow(p, picture.width, picture.height);
    return picture.at(w.x, w.y);
  }
  bool is(Point p, uint32_t colour, int tolerance = 12) const { return near(at(p), colour, tolerance); }
  // The pixels of the window inside a layout rectangle that `pick` takes.
  int count(Rect r, const std::function<bool(uint32_t)>& pick) const {
    const WindowPoint a = toWindow({r.x, r.y}, picture.width, picture.height);
    const WindowPoint b = toWindow({r.x + r.w, r.y + r.h}, picture.width, picture.height);
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) n += pick(picture.at(x, y));
    return n;
  }
  bool empty() const { return picture.empty(); }
  // The letters `pick` takes inside a layout rectangle stand in its middle:
  // their left and right margins differ by a few of the window's pixels.
  bool centred(Rect r, const std::function<bool(uint32_t)>& pick, int tolerance = 4) const {
    const WindowPoint a = toWindow({r.x, r.y}, picture.width, picture.height);
    const WindowPoint b = toWindow({r.x + r.w, r.y + r.h}, picture.width, picture.height);
    int left = b.x, right = a.x - 1;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x)
        if (pick(picture.at(x, y))) left = std::min(left, x), right = std::max(right, x);
    if (right < left) return false;
    const int before = left - a.x, after = b.x - 1 - right;
    if (std::abs(before - after) > tolerance)
      std::printf("letters in (%g, %g) %g x %g: %d pixels left of them, %d right\n", r.x, r.y, r.w, r.h, before, after);
    return std::abs(before - after) <= tolerance;
  }

  // The story's message window and what it shows.
  bool plate() const {
    for (Point p : kPlateCorners)
      if (!is(p, kPlateColour)) return false;
    return true;
  }
  int text() const { return count(kText, bright); }
  // Which text: the text-coloured pixels' places.
  uint64_t textHash() const {
    uint64_t h = 1469598103934665603ull;
    const WindowPoint a = toWindow({kText.x, kText.y}, picture.width, picture.height);
    const WindowPoint b = toWindow({kText.x + kText.w, kText.y + kText.h}, picture.width, picture.height);
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x)
        if (bright(picture.at(x, y))) h = (h ^ uint64_t(y * 4096 + x)) * 1099511628211ull;
    return h;
  }
  // The page's letters, without the name's line (a new page's name may come a
  // frame after its text was cleared).
  int lines() const { return count(kLines, bright); }
  // The letters `earlier` showed on the page's lines are still there, where
  // they were: the same page, typed further.
  bool keepsTextOf(const Screen& earlier) const {
    const WindowPoint a = toWindow({kLines.x, kLines.y}, picture.width, picture.height);
    const WindowPoint b = toWindow({kLines.x + kLines.w, kLines.y + kLines.h}, picture.width, picture.height);
    if (earlier.picture.width != picture.width || earlier.picture.height != picture.height) return false;
    int shown = 0, kept = 0;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x)
        if (bright(earlier.picture.at(x, y))) ++shown, kept += bright(picture.at(x, y));
    return kept * 20 >= shown * 19;
  }
  // The story takes input: the bar's backlog button is lit.
  bool listening() const { return is(kLogLit, kLogColour); }
  bool pageWaits() const { return plate() && listening() && text() >= 40; }
  bool topMenu() const {
    return is(kNewGameFace, kModeButtonColour) &&
           (is(kOptionsFace, kSideButtonColour) || is(kOptionsFace, kDecidedColour));
  }
  bool titlePrompt() const {
    return is(kTitleLogo, kTitleLogoColour) && count(kTapPromptText, bright) > 30 && !is(kNewGameFace, kModeButtonColour);
  }
  bool court() const { return is(kCourtWall, kCourtWallColour, 16); }
  bool statement() const {
    return court() && pageWaits() && is(kPressFace, kPressColour) && count(kText, greenish) > 40;
  }
  int fullSegments() const {
    int n = 0;
    for (int k = 0; k < 5; ++k) n += is({kGaugeSegment0.x + k * kGaugeStep, kGaugeSegment0.y}, kGaugeFullColour, 20);
    return n;
  }
  bool recordOpen() const { return is(kRecordBack, kRecordBackColour); }
  bool bubble() const { return count(kBubble, [](uint32_t c) { return near(c, kBubbleColour, 10); }) > 5000; }
  bool gameOver() const { return is(kShade, kShadeColour, 10) && is(kTitlePlate, kSideButtonColour, 10); }
  bool mostlyWhite() const {
    int white = 0, all = 0;
    for (size_t i = 0; i < picture.rgb.size(); i += 97, ++all) white += (picture.rgb[i] & 0xf0f0f0) == 0xf0f0f0;
    return all > 0 && white * 10 > all * 8;
  }
};

std::string makeFolder(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string("kw2-") + name + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The WAV file as the engine's WAV sink writes it: RIFF, IEEE float samples,
// stereo at 44,100 Hz, the sizes filled in when the program ends.
struct Wav {
  bool valid = false;
  std::string why;
  uint32_t frames = 0;
  uint32_t nonZero = 0;
  float peak = 0;
  std::vector<float> samples;  // left and right in turn
  // The silent stretches a stalled sound thread left (first, end), seconds.
  std::vector<std::pair<double, double>> gaps;
  // A sound asked for before `to` shows at the latest when the stretches
  // that held it have passed: the end of the window, pushed past those.
  double heardBy(double from, double to) const {
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [first, end] : gaps)
        if (first < to && end > from && end + 0.1 > to) to = end + 0.1, moved = true;
    }
    return to;
  }
  double gapSeconds() const {
    double total = 0;
    for (const auto& [first, end] : gaps) total += end - first;
    return total;
  }
  // The loudest sample between two moments, in seconds from the file's start.
  float peakIn(double from, double to) const {
    const auto at = [this](double t) {
      return size_t(std::clamp(t, 0.0, double(frames) / 44100.0) * 44100.0) * 2;
    };
    float p = 0;
    for (size_t i = at(from); i < at(to) && i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
    return p;
  }
  // The most sign changes a second of the two channels' sum in a 20 ms
  // stretch that sounds between two moments: a noise burst changes sign far
  // more often than a tone.
  double crossingsIn(double from, double to) const {
    const size_t chunk = 882, last = std::min(samples.size() / 2, size_t(std::max(0.0, to) * 44100.0));
    double most = 0;
    for (size_t f = size_t(std::max(0.0, from) * 44100.0); f + chunk <= last; f += chunk) {
      int changes = 0;
      float loudest = 0;
      for (size_t i = f + 1; i < f + chunk; ++i) {
        const float now = samples[2 * i] + samples[2 * i + 1], before = samples[2 * i - 2] + samples[2 * i - 1];
        changes += (now < 0) != (before < 0);
        loudest = std::max(loudest, std::fabs(now));
      }
      if (loudest > 0.01f) most = std::max(most, changes * 50.0);
    }
    return most;
  }
};
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
Wav readWav(const std::string& path) {
  Wav w;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return w.why = "no WAV header in " + std::to_string(bytes.size()) + " bytes", w;
  const unsigned char* h = bytes.data();
  if (std::memcmp(h, "RIFF", 4) || std::memcmp(h + 8, "WAVEfmt ", 8) || std::memcmp(h + 36, "data", 4))
    return w.why = "not a RIFF WAVE file with its data at 44", w;
  if (le16(h + 20) != 3 || le16(h + 22) != 2 || le32(h + 24) != 44100 || le16(h + 34) != 32)
    return w.why = "format " + std::to_string(le16(h + 20)) + ", " + std::to_string(le16(h + 22)) + " channels, " +
                   std::to_string(le32(h + 24)) + " Hz, " + std::to_string(le16(h + 34)) + " bits",
           w;
  const uint32_t data = le32(h + 40);
  if (data + 44 != bytes.size() || le32(h + 4) + 8 != bytes.size())
    return w.why = "sizes " + std::to_string(le32(h + 4)) + "/" + std::to_string(data) + " in a file of " +
                   std::to_string(bytes.size()) + " bytes",
           w;
  w.valid = true;
  w.frames = data / 8;
  w.samples.resize(data / 4);
  std::memcpy(w.samples.data(), &bytes[44], w.samples.size() * 4);
  for (float s : w.samples) {
    if (s != 0.0f) ++w.nonZero;
    w.peak = std::max(w.peak, std::fabs(s));
  }
  std::ifstream gaps(path + ".gaps");
  for (unsigned long long first = 0, length = 0; gaps >> first >> length;)
    w.gaps.emplace_back(first / 44100.0, (first + length) / 44100.0);
  return w;
}

// One run of the program, from its start to its SIGTERM, and the player's
// hand on it.
// A picture as a PPM file, for a look at it.
void writePicture(const Screen& screen, const std::string& file) {
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fprintf(f, "P6 %d %d 255\n", screen.picture.width, screen.picture.height);
    for (uint32_t c : screen.picture.rgb) {
      const unsigned char rgb[3] = {(unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c};
      std::fwrite(rgb, 3, 1, f);
    }
    std::fclose(f);
  }
}
class GameRun {
 public:
  explicit GameRun(const char* name) : mName(name) {}
  ~GameRun() {
    end();
    for (const std::string& f : {mUser, mCloud, mOut})
      if (!f.empty()) std::filesystem::remove_all(f);
  }

  bool start() {
    mUser = makeFolder("user");
    mCloud = makeFolder("cloud");
    mOut = makeFolder("out");
    if (mUser.empty() || mCloud.empty() || mOut.empty()) return ADD_FAILURE() << "no temporary folders", false;
    mWav = mOut + "/sound.wav";
    mFrameFile = mOut + "/frames";
    const char* display = std::getenv("DISPLAY");
    if (!mProgram.start(KX_PROGRAM, {"--window", "--audio=wav:" + mWav},
                        {{"KX_USER_ROOT", mUser},
                         {"KX_CLOUD_ROOT", mCloud},
                         {"KX_FRAME_FILE", mFrameFile},
                         {"KX_DEBUG_PRINT", "1"},
                         {"DISPLAY", display ? display : ""}},
                        mOut + "/stdout", mOut + "/stderr"))
      return ADD_FAILURE() << "cannot start " << KX_PROGRAM, false;
    mStart = Clock::now();
    if (!mWindow.open()) return ADD_FAILURE() << "no X connection with XTest on " << (display ? display : ""), false;
    while (!mWindow.find(mProgram.pid(), "kw2")) {
      if (!mProgram.running() || elapsedMs() > kStepMs)
        return ADD_FAILURE() << "kw2 opened no window; its errors:\n" << mProgram.errorTail(), false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    mWindow.focus();
    std::printf("run %s: window after %d ms\n", mName.c_str(), elapsedMs());
    return true;
  }

  // Ends the program as a session ends it; it must end cleanly.
  void end() {
    if (mEnded || mProgram.pid() <= 0) return;
    mEnded = true;
    mWindow.close();
    mEndedMs = elapsedMs();
    const int status = mProgram.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "kw2 ended with status " << status << "; its errors:\n"
        << mProgram.errorTail();
    std::printf("run %s: ended after %d ms\n", mName.c_str(), elapsedMs());
    if (const char* folder = std::getenv("KX_PLAYTHROUGH_PICTURES"); folder && folder[0]) {
      std::error_code ignored;
      std::filesystem::copy_file(mWav, std::string(folder) + "/" + mName + ".wav",
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
  }

  int elapsedMs() const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mStart).count());
  }

  Screen look() { return Screen{mWindow.grab()}; }
  // The frames the program has executed so far (it keeps the count in a
  // file); the picture just read belongs to this frame or an earlier one.
  long frame() const {
    std::ifstream in(mFrameFile);
    long n = 0;
    return in >> n ? n : 0;
  }

  // Whether a wait of `ms` of the program's time begun at `begin`, frame
  // `beginFrame`, is over.
  bool waited(Clock::time_point begin, long beginFrame, int ms) const {
    const int spent = msSince(begin);
    if (spent < ms) return false;
    return frame() - beginFrame >= long(ms) * kFramesPerSecond / 1000 || spent >= ms * kSlowest;
  }

  // Where the WAV's first sample lies in the run, from how far the file had
  // grown at each look: the earliest such start, as the file's writes run
  // only behind the time; -1 before the file has grown.
  void noteWav() {
    struct stat st{};
    if (::stat(mWav.c_str(), &st) != 0 || st.st_size <= 44) return;
    const double start = elapsedMs() - double(st.st_size - 44) / 8 * 1000 / 44100;
    if (mWavStartMs < 0 || start < mWavStartMs) mWavStartMs = start;
  }
  double wavStartMs() const { return mWavStartMs; }

  // Polls the picture until `reached` holds; one line for the step.
  bool waitFor(const std::string& step, const std::function<bool(const Screen&)>& reached, int limitMs = kStepMs,
               bool report = true) {
    const auto begin = Clock::now();
    const long beginFrame = frame();
    // The last look that did not show the step yet: the step came after it.
    int notYetMs = std::min(mLastLookMs, mClickedAtMs);
    for (;;) {
      const int lookMs = elapsedMs();
      mLast = look();
      mLastLookMs = lookMs;
      noteWav();
      if (mLast.empty() || !reached(mLast)) notYetMs = lookMs;
      if (!mLast.empty() && reached(mLast)) {
        mLastNotYetMs = notYetMs;
        if (report) {
          mNotYet[step] = notYetMs;
          mMarks[step] = elapsedMs();
          std::printf("step %s: reached at frame %ld after %d ms (run at %.1f s)\n", step.c_str(), frame(),
                      msSince(begin), elapsedMs() / 1000.0);
          keep(step);
        }
        std::fflush(stdout);
        return true;
      }
      if (waited(begin, beginFrame, limitMs) || !mProgram.running()) {
        if (report) failAt(step);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }
  // Waits until `shown` holds and the text has stayed as it is over a few
  // of the program's frames: two looks may fall within one frame.
  bool waitTyped(const std::string& step, const std::function<bool(const Screen&)>& shown) {
    int typed = -1;
    long since = 0;
    return waitFor(step, [&](const Screen& s) {
      const long at = frame();
      if (const int now = s.text(); now != typed) {
        typed = now;
        since = at;
        return false;
      }
      return shown(s) && at - since >= kStillFrames;
    });
  }
  // The same for a known fault's check: no failure, no dump.
  bool seenWithin(const std::function<bool(const Screen&)>& reached, int limitMs = kKnownFaultMs) {
    return waitFor("", reached, limitMs, false);
  }

  // Waits, as a player's eye does, until the picture has stopped moving (a
  // menu sliding in, a panel opening anywhere on the screen), for a few
  // seconds at most: a screen still playing its way in may not take input
  // yet. A figure breathing, a blinking cursor or gauge segment is small and
  // does not count.
  void settle() {
    constexpr double kStillShare = 0.003;
    const auto begin = Clock::now();
    KxXPicture before = look().picture;
    long since = frame();
    const long beginFrame = since;
    size_t moved = 0;
    while (!waited(begin, beginFrame, kSettleMs) && mProgram.running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      const long at = frame();
      KxXPicture now = look().picture;
      noteWav();
      moved = now.rgb.size();
      if (now.rgb.size() == before.rgb.size() && !now.empty()) {
        moved = 0;
        for (size_t i = 0; i < now.rgb.size(); ++i) moved += now.rgb[i] != before.rgb[i];
      }
      if (now.empty() || moved > size_t(kStillShare * double(now.rgb.size()))) {
        before = std::move(now);
        since = frame();
        continue;
      }
      if (at - since >= kStillFrames) return;
    }
    std::printf("the picture kept moving for %d ms, frames %ld to %ld (%zu pixels a look, still since frame %ld)\n",
                msSince(begin), beginFrame, frame(), moved, since);
  }

  // A quick click where a player clicks, once the picture has settled; a
  // lost one is retried as a long press.
  bool click(const std::string& step, Point at, const std::function<bool(const Screen&)>& answered) {
    settle();
    const WindowPoint w = windowPoint(at);
    mClickedAtMs = elapsedMs();
    mClicks.emplace_back(step, mClickedAtMs);
    mWindow.click(w.x, w.y);
    if (waitFor(step, answered, kClickAnswerMs, false)) return report(step), true;
    if (!mProgram.running()) return failAt(step), false;
    std::printf("quick click lost at %s\n", step.c_str());
    if (kLostQuickClickFails) ADD_FAILURE() << "quick click lost at " << step;
    ++mLostClicks;
    mWindow.press(w.x, w.y, kLongPressMs);
    return waitFor(step, answered);
  }
  // A file of the program's user folder, empty when it is not there.
  std::string userFile(const std::string& relative) const {
    std::ifstream in(mUser + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // When the last click went out, in the run's time.
  int clickedAtMs() const { return mClickedAtMs; }
  // When a step was reached, in the run's time; -1 for a step not reached.
  int markMs(const std::string& step) const {
    const auto at = mMarks.find(step);
    return at == mMarks.end() ? -1 : at->second;
  }
  // The last look before a step that did not show it yet, in the run's time.
  int notYetMs(const std::string& step) const {
    const auto at = mNotYet.find(step);
    return at == mNotYet.end() ? -1 : at->second;
  }
  // Each step's click and when it went out, in the run's time.
  const std::vector<std::pair<std::string, int>>& clicks() const { return mClicks; }
  // When the step's last click went out; -1 for a step not clicked.
  int clickMs(const std::string& step) const {
    for (auto c = mClicks.rbegin(); c != mClicks.rend(); ++c)
      if (c->first == step) return c->second;
    return -1;
  }
  // When the program was ended, in the run's time.
  int endedMs() const { return mEndedMs; }
  // The lines of the program's debug output that name a file the bundle
  // lacks, of those that hold `kind` in their path.
  std::vector<std::string> missingFiles(const std::vector<std::string>& kinds) const {
    std::ifstream in(mOut + "/stderr");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find("sResource: no file") == std::string::npos) continue;
      for (const std::string& k : kinds)
        if (line.find(k) != std::string::npos) {
          lines.push_back(line);
          break;
        }
    }
    return lines;
  }
  bool longPress(const std::string& step, Point at, const std::function<bool(const Screen&)>& answered) {
    const WindowPoint w = windowPoint(at);
    mWindow.press(w.x, w.y, kLongPressMs);
    return waitFor(step, answered);
  }
  // A quick click without an answer to wait for (its effect may come anyway),
  // and a few of the program's frames for it to be taken in.
  void clickOnly(Point at) {
    const WindowPoint w = windowPoint(at);
    const auto begin = Clock::now();
    const long beginFrame = frame();
    mWindow.click(w.x, w.y);
    while (!waited(begin, beginFrame, 100) && mProgram.running())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The picture now, as the last look.
  void lookAgain() { mLast = look(); }
  bool key(const std::string& step, KeySym sym, const std::function<bool(const Screen&)>& answered) {
    settle();
    mWindow.focus();
    mWindow.key(sym);
    return waitFor(step, answered);
  }

  // The alert the program shows in a window of its own over the game's
  // (its buttons in a row along its lower half); polled like a screen.
  struct Alert {
    Window window = 0;
    KxXPicture picture;
    std::vector<std::pair<int, int>> buttons;  // each one's left and right end
    int row = 0;
  };
  bool waitForAlert(const std::string& step, Alert* alert, int limitMs = kStepMs) {
    const auto begin = Clock::now();
    const long beginFrame = frame();
    for (;;) {
      if (const Window w = mWindow.other()) {
        *alert = readAlert(w);
        if (alert->buttons.size() > 0) {
          std::printf("step %s: reached at frame %ld after %d ms (run at %.1f s), %zu buttons\n", step.c_str(),
                      frame(), msSince(begin), elapsedMs() / 1000.0, alert->buttons.size());
          return true;
        }
      }
      if (waited(begin, beginFrame, limitMs) || !mProgram.running()) return failAt(step), false;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }
  void clickAlert(const Alert& alert, size_t button) {
    const auto [left, right] = alert.buttons[button];
    mWindow.click(alert.window, (left + right) / 2, alert.row);
  }
  bool alertOpen() const { return mWindow.other() != 0; }

  const Screen& last() const { return mLast; }
  const std::string& wavPath() const { return mWav; }
  int lostClicks() const { return mLostClicks; }

 private:
  static int msSince(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
  }
  // The buttons are the runs of one face colour, lighter than the box's
  // background, on the lower half's row that has most of it.
  Alert readAlert(Window w) const {
    Alert a;
    a.window = w;
    a.picture = mWindow.grab(w);
    const KxXPicture& p = a.picture;
    if (p.empty()) return a;
    const uint32_t background = p.at(2, 2);
    const auto face = [&](uint32_t c) {
      const int lift = channel(c, 8) - channel(background, 8);
      return lift > 25 && channel(c, 8) < 200;
    };
    int best = 0;
    for (int y = p.height / 2; y < p.height; ++y) {
      int n = 0;
      for (int x = 0; x < p.width; ++x) n += face(p.at(x, y));
      if (n > best) best = n, a.row = y;
    }
    for (int x = 0, start = -1; x <= p.width; ++x) {
      const bool on = x < p.width && face(p.at(x, a.row));
      if (on && start < 0) start = x;
      if (!on && start >= 0) {
        if (x - start >= 30) a.buttons.emplace_back(start, x - 1);
        start = -1;
      }
    }
    return a;
  }
  WindowPoint windowPoint(Point at) {
    int w = 0, h = 0;
    mWindow.size(&w, &h);
    return toWindow(at, w, h);
  }
  void report(const std::string& step) {
    mNotYet[step] = mLastNotYetMs;
    mMarks[step] = elapsedMs();
    std::printf("step %s: reached at frame %ld (run at %.1f s)\n", step.c_str(), frame(), elapsedMs() / 1000.0);
    std::fflush(stdout);
  }
  void write(const std::string& file) const { writePicture(mLast, file); }

  // With KX_PLAYTHROUGH_PICTURES naming a folder, every step's picture is
  // kept there, numbered.
  void keep(const std::string& step) {
    const char* folder = std::getenv("KX_PLAYTHROUGH_PICTURES");
    if (!folder || !folder[0]) return;
    std::string name = step;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    char number[16];
    std::snprintf(number, sizeof number, "%03d", ++mKept);
    write(std::string(folder) + "/" + mName + "-" + number + "-" + name + ".ppm");
  }
  // The step's failure with the picture as it was, for a look at it.
  void failAt(const std::string& step) {
    std::string file = (std::filesystem::temp_directory_path() / ("kw2-playthrough-" + mName + ".ppm")).string();
    if (!mLast.empty())
      write(file);
    else
      file = "(no picture)";
    ADD_FAILURE() << "step " << step << " not reached (run " << mName << " at " << elapsedMs() / 1000.0
                  << " s, kw2 " << (mProgram.running() ? "running" : "gone") << "); the picture: " << file
                  << "; kw2's errors:\n"
                  << mProgram.errorTail();
  }

  std::string mName;
  std::string mUser, mCloud, mOut, mWav, mFrameFile;
  KxProgramRun mProgram;
  int mClickedAtMs = 0, mLastLookMs = 0, mLastNotYetMs = 0;
  KxXWindow mWindow;
  Clock::time_point mStart = Clock::now();
  Screen mLast;
  bool mEnded = false;
  int mLostClicks = 0;
  int mKept = 0;
  int mEndedMs = 0;
  // A picture still over this many of the program's frames, counted by the
  // program, has stopped moving: a loaded machine draws fewer frames between
  // two looks, and the looks wait for them (the count may run a frame ahead
  // of the shown picture).
  static constexpr long kStillFrames = 6;
  std::map<std::string, int> mMarks, mNotYet;
  std::vector<std::pair<std::string, int>> mClicks;
  double mWavStartMs = -1;
};

// What a run's WAV holds around its steps. The file's first sample is taken
// as the program's start until a sound of a known moment places it better:
// the sound system starts a fraction of a second after the program (more on
// a loaded machine), so the file runs behind the run's time, never ahead of
// it, and a program's stop runs on for a while, so its end is no mark either.
class Heard {
 public:
  // Louder than any rounding, and quieter than any sound the bundle plays.
  static constexpr float kLoud = 0.003f, kQuiet = 0.0005f;
  // Far above the bundle's tones (typing blips, chords and tunes under 2 kHz).
  static constexpr double kNoiseCrossings = 8000;
  explicit Heard(const Wav& wav) : mWav(wav) {}
  // Places the file's first sample at `startMs` of the run.
  void placeAt(double startMs) {
    mStartMs = startMs;
    std::printf("sound: the file's first sample placed at %.2f s of the run\n", mStartMs / 1000.0);
  }
  // A sound's window reaches past the stalls that held it back; a silence's
  // stays as it is.
  float peak(int fromMs, int toMs, bool sound) const {
    const double from = (fromMs - mStartMs) / 1000, to = (toMs - mStartMs) / 1000;
    return mWav.peakIn(from, sound ? mWav.heardBy(from, to) : to);
  }
  // A noise burst between the two moments, told from tones by how often it
  // changes sign.
  void expectNoise(const std::string& what, int fromMs, int toMs) const {
    const double from = (fromMs - mStartMs) / 1000;
    const double c =
        fromMs >= 0 && toMs > fromMs ? mWav.crossingsIn(from, mWav.heardBy(from, (toMs - mStartMs) / 1000)) : -1;
    std::printf("sound %s: %.0f sign changes a second at most from %.2f to %.2f s\n", what.c_str(), c, fromMs / 1000.0,
                toMs / 1000.0);
    EXPECT_GT(c, kNoiseCrossings) << what << ": a noise burst from " << fromMs << " to " << toMs << " ms";
  }
  // A sound between the two moments (or none), as a player would hear it.
  void expect(const std::string& what, int fromMs, int toMs, bool sound) const {
    const float p = fromMs >= 0 && toMs > fromMs ? peak(fromMs, toMs, sound) : -1;
    std::printf("sound %s: peak %.4f from %.2f to %.2f s\n", what.c_str(), p, fromMs / 1000.0, toMs / 1000.0);
    if (sound)
      EXPECT_GT(p, kLoud) << what << ": a sound from " << fromMs << " to " << toMs << " ms";
    else
      EXPECT_TRUE(p >= 0 && p < kQuiet) << what << ": silence from " << fromMs << " to " << toMs << " ms, peak " << p;
  }

 private:
  const Wav& mWav;
  double mStartMs = 0;
};

// A choice answered: another text than the choice's. On a loaded machine the
// answer may be typed out whole by the first look after the input.
std::function<bool(const Screen&)> leftChoice(const Screen& choice) {
  const int text = choice.text();
  const uint64_t hash = choice.textHash();
  return [text, hash](const Screen& s) { return s.text() * 2 < text || (s.text() != text && s.textHash() != hash); };
}

// A switch clicked: the picture around it changed from what it was.
std::function<bool(const Screen&)> changedAround(Point at, const Screen& shown) {
  return [at, shown](const Screen& s) {
    int changed = 0;
    for (double y = at.y - 20; y < at.y + 20; y += 2)
      for (double x = at.x - 30; x < at.x + 30; x += 2) changed += s.at({x, y}) != shown.at({x, y});
    return changed > 40;
  };
}

class PlayThrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(KX_PROGRAM, X_OK) != 0) GTEST_SKIP() << "no program at " << KX_PROGRAM;
    const char* watch = std::getenv("KX_PLAYTHROUGH_WATCH");
    if (watch && watch[0] == '1' && std::getenv("DISPLAY")) return;
    if (!mDisplay.start()) GTEST_SKIP() << "no Xvfb to open the window on";
  }

  // Start-up check, logo, the title's tap prompt and its top menu.
  static bool toTopMenu(GameRun& run) {
    if (!run.start()) return false;
    const auto logo = [](const Screen& s) { return s.is(kLogoBoard, kLogoBoardColour) && s.is(kLogoBar, kLogoBarColour); };
    // A first start with the cloud store at hand says so in an alert of the
    // desktop's, which holds the program until its one button is pressed.
    if (!run.waitFor("start", [&run, logo](const Screen& s) { return run.alertOpen() || logo(s); })) return false;
    if (run.alertOpen()) {
      GameRun::Alert alert;
      if (!run.waitForAlert("cloud available", &alert)) return false;
      EXPECT_EQ(alert.buttons.size(), 1u) << "the cloud's first alert has one button";
      run.clickAlert(alert, 0);
    }
    if (!run.waitFor("logo", logo)) return false;
    if (!run.waitFor("title tap prompt", [](const Screen& s) { return s.titlePrompt(); })) return false;
    if (!run.click("top menu", kTapPrompt, [](const Screen& s) { return s.topMenu(); })) return false;
    EXPECT_GT(run.last().count(kNewGameLabel, bright), 30) << "New Game carries its caption";
  EXPECT_TRUE(run.last().centred(kNewGameLabel, white)) << "New Game's caption stands in the middle of its button";
    return true;
  }

  // The new game's first page.
  static bool newGame(GameRun& run) {
    return run.click("new game", kNewGame, [](const Screen& s) { return s.plate() && s.text() > 0; });
  }

  // One story page: drawn, finished by a click while it types, checked, and
  // turned by another click; `check` looks at it waiting.
  static bool page(GameRun& run, const std::string& name, const std::function<void(const Screen&)>& check = {}) {
    if (!run.waitFor(name + " begins", [](const Screen& s) { return s.plate() && s.text() > 0; })) return false;
    // A click while it types completes it; sent only while it has hardly
    // begun. On a loaded machine the page may still have typed to its end
    // before the program takes the click, which then turns it as a player's
    // would: what follows (the next page, or no page at all) is the next
    // step's to take.
    const Screen typing = run.last();
    const bool heard = std::find(std::begin(kHeardTyping), std::end(kHeardTyping), name) != std::end(kHeardTyping);
    const bool clicked = !heard && !typing.listening() && typing.lines() > 0 && typing.lines() < kJustBegunText;
    if (clicked) run.clickOnly(kAdvance);
    if (!run.waitFor(name, [clicked, &typing](const Screen& s) {
          return s.pageWaits() || (clicked && !s.keepsTextOf(typing));
        }))
      return false;
    if (clicked && !run.last().keepsTextOf(typing)) {
      std::printf("the click to finish %s's typing came after it had typed and turned it\n", name.c_str());
      return true;
    }
    // Checked once the picture has settled (a camera still on its way).
    if (check) run.settle(), run.lookAgain();
    const Screen& waiting = run.last();
    EXPECT_TRUE(waiting.plate()) << name << ": the message window is drawn";
    const int text = waiting.text();
    EXPECT_GT(text, 40) << name << ": text is drawn in the message window";
    if (check) check(waiting);
    return turn(run, name, text);
  }
  // The click that turns a waiting page: the next one starts typing, or the
  // window leaves.
  static bool turn(GameRun& run, const std::string& name, int text) {
    return run.click(name + " turned", kAdvance, [text](const Screen& s) {
      return !s.plate() || !s.listening() || s.text() * 2 < text;
    });
  }
  // A statement of the testimony waiting for the cross-examination.
  static bool statement(GameRun& run, const std::string& name) {
    if (!run.waitFor(name + " begins", [](const Screen& s) { return s.court() && s.plate() && s.text() > 0; }))
      return false;
    // No click while it types: a click at a statement steps the testimony.
    return run.waitFor(name, [](const Screen& s) { return s.statement(); });
  }
  // Presses the waiting statement; its conversation's pages follow.
  // Presses the waiting statement; its conversation's pages follow (a
  // statement of its own coming instead is a click taken as the testimony's step).
  static bool press(GameRun& run, const std::string& name, const std::vector<std::string>& pages) {
    const int text = run.last().text();
    const uint64_t shown = run.last().textHash();
    bool stepped = false;
    if (!run.click("press " + name, kPress, [text, shown, &stepped](const Screen& s) {
          stepped = s.statement() && s.textHash() != shown;
          return stepped || !s.listening() || s.text() * 2 < text;
        }))
      return false;
    if (stepped) return ADD_FAILURE() << "the click on Press at statement " << name << " stepped the testimony", false;
    for (const std::string& p : pages)
      if (!page(run, p)) return false;
    return true;
  }
  // Opens the court record, picks an item by its thumbnail and presents it:
  // the shout's bubble comes.
  static bool present(GameRun& run, const std::string& name, Point item) {
    if (!run.click(name + ": court record", kPresent, [](const Screen& s) { return s.recordOpen(); })) return false;
    // The pick shows the item's picture large (the thumbnails may still be
    // sliding in when the record's back is seen).
    if (!run.click(name + ": item picked", item, [item](const Screen& s) {
          return s.recordOpen() && !s.is(item, kRecordBackColour) && s.is(kLargePicture, s.at(item), 8);
        }))
      return false;
    // The record's own present button; the bubble may be gone by the next look.
    if (!run.click(name + ": presented", kRecordPresent,
                   [](const Screen& s) { return s.bubble() || (!s.recordOpen() && s.court()); }))
      return false;
    if (run.last().bubble()) {
      // The bubble shouts its word in letters over it.
      const int letters = run.last().count(kBubble, [](uint32_t c) { return !near(c, kBubbleColour, 40); });
      EXPECT_GT(letters, 500) << name << ": the shout bubble carries letters";
    }
    return true;
  }

  XvfbDisplay mDisplay;
};

// Run 1: the start, the title and its options screen, left by both backs.
TEST_F(PlayThrough, TheTitleAndItsOptions) {
  GameRun run("options");
  ASSERT_TRUE(toTopMenu(run));
  ASSERT_TRUE(run.click("options", kOptions, [](const Screen& s) {
    return s.is(kWall, kWallColour) && !s.topMenu() && s.count(kOptionsTitle, bright) > 20;
  }));
  // The title's caption stands in the middle of its box.
  EXPECT_GT(run.last().count(kOptionsTitleMiddle, bright), 20) << "the options screen's caption is centred over it";
  // The music muted: its switch changes where it stands.
  const Screen shown = run.last();
  const std::string systemBefore = run.userFile(kSystemFile);
  ASSERT_TRUE(run.click("options: music muted", kBgmMute, changedAround(kBgmMute, shown)));
  ASSERT_TRUE(run.click("options: sound effects muted", kSeMute, changedAround(kSeMute, run.last())));
  // Left by the common back button, and again by Escape, the desktop's back;
  // closing writes the system file with the change.
  ASSERT_TRUE(run.click("options left by back", kBackButton, [](const Screen& s) { return s.topMenu(); }));
  EXPECT_TRUE(run.waitFor("options button plain again", [](const Screen& s) { return s.is(kOptionsFace, kSideButtonColour); }))
      << "back at the top menu the options button no longer looks decided";
  // The write may still be under way on the save thread.
  std::string systemAfter = run.userFile(kSystemFile);
  for (int waited = 0; (systemAfter.empty() || systemAfter == systemBefore) && waited < kStepMs; waited += kPollMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    systemAfter = run.userFile(kSystemFile);
  }
  EXPECT_FALSE(systemAfter.empty()) << "the options screen writes the system file as it closes";
  EXPECT_NE(systemAfter, systemBefore) << "the system file holds the muted music";
  ASSERT_TRUE(run.click("options again", kOptions, [](const Screen& s) { return !s.topMenu() && s.is(kWall, kWallColour); }));
  ASSERT_TRUE(run.key("options left by Escape", XK_Escape, [](const Screen& s) { return s.topMenu(); }));
  run.end();
  const Wav wav = readWav(run.wavPath());
  ASSERT_TRUE(wav.valid) << wav.why;
  Heard heard(wav);
  ASSERT_GE(run.wavStartMs(), 0) << "the WAV grew while the run was watched";
  heard.placeAt(run.wavStartMs());
  heard.expect("the title's music", run.markMs("title tap prompt"), run.markMs("top menu"), true);
  // Both muted: the clicks after it play nothing (one tail of the last
  // sound let ring).
  heard.expect("nothing once music and effects are muted", run.markMs("options: sound effects muted") + 700,
               run.endedMs() - 100, false);
}

// Run 2: the cloud's alert and the manual from the title, each left again.
TEST_F(PlayThrough, TheCloudAndTheManualFromTheTitle) {
  GameRun run("manual");
  ASSERT_TRUE(toTopMenu(run));
  // The cloud button asks in an alert of the desktop's: cancel, send or
  // receive; its text drawn dark on light or light on dark.
  GameRun::Alert alert;
  run.settle();
  run.clickOnly(kCloud);
  if (!run.waitForAlert("cloud alert", &alert, 3000)) {
    std::printf("quick click lost at cloud\n");
    if (kLostQuickClickFails) ADD_FAILURE() << "quick click lost at cloud";
    ASSERT_TRUE(run.longPress("cloud", kCloud, [](const Screen&) { return true; }));
    ASSERT_TRUE(run.waitForAlert("cloud alert", &alert));
  }
  EXPECT_EQ(alert.buttons.size(), 3u) << "cancel, send and receive";
  int letters = 0;
  for (uint32_t c : alert.picture.rgb) letters += bright(c);
  EXPECT_GT(letters, 100) << "the alert says what it asks";
  run.clickAlert(alert, 0);
  ASSERT_TRUE(run.waitFor("cloud alert cancelled", [&run](const Screen& s) { return !run.alertOpen() && s.topMenu(); }));
  auto manualShown = [](const Screen& s) {
    return !s.topMenu() && s.count({0, 0, 960, 640}, [](uint32_t c) { return near(c, kManualPanelColour, 8); }) > 2000;
  };
  ASSERT_TRUE(run.click("manual", kManual, manualShown));
  // Left by the common back button, and again by Escape, the desktop's back.
  ASSERT_TRUE(run.click("manual left by back", kBackButton, [](const Screen& s) { return s.topMenu(); }));
  ASSERT_TRUE(run.click("manual again", kManual, manualShown));
  ASSERT_TRUE(run.key("manual left by Escape", XK_Escape, [](const Screen& s) { return s.topMenu(); }));
  run.end();
}

// Run 3: a new game by clicks, the backlog, the answer on the left, the
// lobby, the courtroom lost and won, and the title again.
TEST_F(PlayThrough, TheStoryAndTheCourtroomByClicks) {
  GameRun run("story");
  ASSERT_TRUE(toTopMenu(run));
  // The music muted first, so that the story's sound effects are heard
  // alone in the WAV.
  ASSERT_TRUE(run.click("options", kOptions, [](const Screen& s) { return s.is(kWall, kWallColour) && !s.topMenu(); }));
  ASSERT_TRUE(run.click("options: music muted", kBgmMute, changedAround(kBgmMute, run.last())));
  ASSERT_TRUE(run.click("options left by back", kBackButton, [](const Screen& s) { return s.topMenu(); }));
  // A moment at the menu, which is silent now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(newGame(run));
  const int newGameAt = run.clickedAtMs();

  // data/story/sce00.txt
  ASSERT_TRUE(page(run, "sce00 page 1"));
  ASSERT_TRUE(run.waitFor("sce00 page 2", [](const Screen& s) { return s.pageWaits(); }));
  // The backlog and back from it.
  ASSERT_TRUE(run.click("backlog", kLog, [](const Screen& s) { return !s.plate() && s.is(kBackFace, kLogColour); }));
  EXPECT_TRUE(run.waitFor("backlog text", [](const Screen& s) { return s.count(kBacklogText, bright) > 200; }))
      << "the backlog shows the text of the pages read";
  ASSERT_TRUE(run.click("backlog left", kBack, [](const Screen& s) { return s.pageWaits(); }));
  ASSERT_TRUE(page(run, "sce00 page 2", [](const Screen& s) {
    // "I read the file again. Twice." and the next source line below it.
    EXPECT_GT(s.count(kSecondLine, bright), 20) << "page 2's second source line is a line of its own";
  }));
  ASSERT_TRUE(page(run, "sce00 page 3"));
  ASSERT_TRUE(page(run, "sce00 page 4", [](const Screen& s) {
    EXPECT_GT(s.count(kLines, bluish), 40) << "Kate's thought is in blue";
  }));
  ASSERT_TRUE(page(run, "sce00 page 5"));
  // The choice waits with the bar unlit; its text typed out.
  ASSERT_TRUE(run.waitFor("sce00 choice", [](const Screen& s) { return s.plate() && s.text() > 60; }));
  ASSERT_TRUE(run.waitTyped("sce00 choice typed", [](const Screen& s) { return s.text() > 60; }));
  EXPECT_GT(run.last().count(kSecondLine, bright), 20) << "the choice's answers stand on a line below the question";
  ASSERT_TRUE(run.click("choice: the guard (left)", kChoiceLeft, leftChoice(run.last())));
  ASSERT_TRUE(page(run, "sce00 guard", [](const Screen& s) {
    EXPECT_GT(s.count(kLines, yellowish), 20) << "the guard's answer has its yellow word";
  }));
  ASSERT_TRUE(page(run, "sce00 called"));
  ASSERT_TRUE(page(run, "sce00 leave"));

  // data/story/sce01.txt, after the fade.
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(page(run, "sce01 page " + std::to_string(i)));

  // data/story/sce02.txt: the guard, Kate, the testimony.
  ASSERT_TRUE(run.waitFor("courtroom", [](const Screen& s) { return s.court() && s.plate(); }));
  ASSERT_TRUE(page(run, "court: the guard's name", [](const Screen& s) {
    EXPECT_TRUE(orange(s.at(kStand))) << "the guard stands in the picture";
  }));
  ASSERT_TRUE(page(run, "court: Kate asks", [](const Screen& s) {
    EXPECT_TRUE(bluish(s.at(kStand))) << "the camera is on Kate";
  }));
  ASSERT_TRUE(statement(run, "statement post"));
  {
    const Screen& s = run.last();
    EXPECT_TRUE(s.centred(kPressPlate, white)) << "Press's caption stands in the middle of its button";
    EXPECT_TRUE(s.centred(kLogPlate, white)) << "Log's caption stands in the middle of its button";
    EXPECT_TRUE(s.centred(kRecordButton, white)) << "Court Record's caption stands in the middle of its button";
    EXPECT_GT(s.count(kBanner, white), 60) << "the testimony's banner shows its title";
    EXPECT_EQ(s.count(kLines, [](uint32_t c) { return near(c, kLogColour, 16); }), 0)
        << "no button's face over the statement's text";
  }
  EXPECT_TRUE(run.waitFor("life gauge full", [](const Screen& s) { return s.fullSegments() == 5; }));

  // Every statement pressed.
  ASSERT_TRUE(press(run, "post", {}));
  // The press and present buttons leave with the testimony while its press speaks.
  for (const char* p : {"press post: Kate", "press post: the guard", "press post: his profile"})
    ASSERT_TRUE(page(run, p, [](const Screen& s) {
      EXPECT_FALSE(s.is(kPressFace, kPressColour, 30) || s.is(kPressFace, kPressWaitingColour))
          << "the press button is gone while the press speaks";
    }));
  ASSERT_TRUE(statement(run, "statement glass"));
  ASSERT_TRUE(press(run, "glass", {"press glass: Kate", "press glass: the guard"}));
  ASSERT_TRUE(statement(run, "statement clock"));
  ASSERT_TRUE(press(run, "clock", {"press clock: Kate", "press clock: the guard"}));
  ASSERT_TRUE(page(run, "testimony again"));

  // Three wrong items: the gauge empties and the trial is lost.
  for (int wrong = 1; wrong <= 3; ++wrong) {
    const std::string name = "wrong item " + std::to_string(wrong);
    ASSERT_TRUE(statement(run, "statement post (" + name + ")"));
    // Each costs 40 of the 100 the five segments show.
    const int segments = 5 - 2 * (wrong - 1);
    // The gauge shows the life left after a wrong item (it stays away while
    // the statements are pressed).
    if (wrong > 1) {
      EXPECT_TRUE(run.waitFor(name + ": gauge at " + std::to_string(segments),
                              [segments](const Screen& s) { return s.fullSegments() == segments; }));
      const auto flash = [](uint32_t c) { return near(c, kFlashColour); };
      EXPECT_EQ(run.last().count({0, 0, kPictureWidth, kPictureHeight}, flash), 0)
          << name << ": nothing of the last answer's flash is left in the scene";
    }
    ASSERT_TRUE(present(run, name, kReport));
    ASSERT_TRUE(page(run, name + ": the guard's answer"));
  }
  ASSERT_TRUE(run.waitFor("game over", [](const Screen& s) { return s.gameOver(); }, 60000));
  EXPECT_TRUE(run.last().is(kShadeRightBand, kShadeColour, 10)) << "the game-over cover covers the right band";
  // The bar's buttons leave in the cover's first frames.
  EXPECT_TRUE(run.seenWithin([](const Screen& s) { return s.gameOver() && !s.is(kPressFace, kPressColour, 30); }, 1000))
      << "the game-over cover covers the bar's buttons";
  EXPECT_FALSE(run.last().plate()) << "the game-over cover covers the message window";
  EXPECT_EQ(run.last().count(kGaugePlate, [](uint32_t c) { return !near(c, kShadeColour, 10); }), 0)
      << "the game-over cover covers the gauge";

  // Continue: the courtroom again from its start.
  ASSERT_TRUE(run.click("continue", kContinue, [](const Screen& s) { return !s.gameOver(); }));
  const int whiteFrom = run.clickedAtMs();
  const long whiteFromFrame = run.frame();
  // The old courtroom goes before the new one comes.
  ASSERT_TRUE(run.waitFor("courtroom left", [](const Screen& s) { return !s.court(); }));
  ASSERT_TRUE(run.waitFor("courtroom again", [](const Screen& s) { return s.court() && s.plate(); }, 60000));
  const int whiteMs = run.elapsedMs() - whiteFrom;
  const long whiteFrames = run.frame() - whiteFromFrame;
  std::printf("the retry: the courtroom back %d ms, %ld frames after continue\n", whiteMs, whiteFrames);
  EXPECT_LT(whiteFrames, kRetryFrames) << "the courtroom comes back soon after continue";
  ASSERT_TRUE(page(run, "again: the guard's name"));
  ASSERT_TRUE(page(run, "again: Kate asks"));
  ASSERT_TRUE(statement(run, "again: statement post"));
  EXPECT_TRUE(run.waitFor("again: life gauge full", [](const Screen& s) { return s.fullSegments() == 5; }));
  ASSERT_TRUE(press(run, "post again", {"again: press post: Kate", "again: press post: the guard",
                                         "again: press post: his profile"}));
  ASSERT_TRUE(statement(run, "again: statement glass"));
  ASSERT_TRUE(press(run, "glass again", {"again: press glass: Kate", "again: press glass: the guard"}));
  ASSERT_TRUE(statement(run, "again: statement clock"));

  // The photo of the clock at the third statement: the objection.
  ASSERT_TRUE(present(run, "the photo", kPhoto));
  ASSERT_TRUE(page(run, "objection: Kate"));
  ASSERT_TRUE(page(run, "objection: the guard"));
  ASSERT_TRUE(page(run, "objection: nine is not nine"));

  // The chapter ends: its card takes a touch (it is no button and makes no
  // sound), the window asks whether to save, the save screen takes the game
  // into the first slot after its question, and its back ends the chapter.
  auto windowAsks = [](const Screen& s) { return s.is(kWindowYesPlate, kWindowButtonColour); };
  auto saved = [](const Screen& s) {
    return s.is(kSaveSlot, kSavedSlotColour) || s.is(kSaveSlot, kSavedFocusedSlotColour);
  };
  ASSERT_TRUE(run.waitFor("chapter end: the card", [](const Screen& s) { return s.is(kCardBoard, kCardBoardColour); }));
  run.settle();
  {
    const Screen card = run.look();
    EXPECT_TRUE(card.is(kCardUnderCourtRecord, kCardBoardColour)) << "the bar's court record has left the card";
    EXPECT_TRUE(card.is(kCardUnderMenu, kCardBoardColour)) << "the bar's menu has left the card";
  }
  run.clickOnly(kCardTouch);
  ASSERT_TRUE(run.waitFor("chapter end: save?", windowAsks));
  ASSERT_TRUE(run.click("chapter end: save (yes)", kWindowYes,
                        [](const Screen& s) { return s.is(kSaveSlot, kEmptySlotColour); }));
  ASSERT_TRUE(run.click("chapter end: the first slot", kSaveSlot, windowAsks));
  ASSERT_TRUE(run.click("chapter end: save into it (yes)", kWindowYes, saved));
  ASSERT_TRUE(run.click("chapter end: save screen left by back", kBackButton,
                        [saved](const Screen& s) { return !saved(s); }));

  // The story ends: back to the title.
  ASSERT_TRUE(run.waitFor("title after the win", [](const Screen& s) { return s.titlePrompt(); }, 60000));
  ASSERT_TRUE(run.click("top menu after the win", kTapPrompt, [](const Screen& s) { return s.topMenu(); }));
  EXPECT_TRUE(run.seenWithin([](const Screen& s) { return s.is(kContinueFace, kModeButtonColour); }))
      << "the title after the win offers to continue the cleared story";

  const int runMs = run.elapsedMs();
  run.end();
  const Wav wav = readWav(run.wavPath());
  ASSERT_TRUE(wav.valid) << wav.why;
  std::printf("sound: %.1f s of WAV over a run of %.1f s, %u non-zero samples, peak %.3f, %zu stalls (%.2f s)\n",
              wav.frames / 44100.0, runMs / 1000.0, wav.nonZero, wav.peak, wav.gaps.size(), wav.gapSeconds());
  EXPECT_GT(wav.frames, 44100u * 5) << "the sound runs with the game";
  EXPECT_LE(wav.frames / 44100.0, runMs / 1000.0 + 10) << "no more sound than the run's time";
  Heard heard(wav);
  ASSERT_GE(run.wavStartMs(), 0) << "the WAV grew while the run was watched";
  heard.placeAt(run.wavStartMs());
  heard.expect("the title's music", run.markMs("title tap prompt"), run.markMs("top menu"), true);
  heard.expect("the music muted, nothing before New Game", run.markMs("options left by back") + 700, newGameAt - 200,
               false);
  heard.expect("New Game's sound", newGameAt - 100, newGameAt + 1000, true);
  // Every later press of a button is answered by a sound (a page turned by
  // a click anywhere is heard by the next page's typing, if one follows).
  // The sound starts when the game takes the click, at the latest when its
  // answer shows. On a loaded machine the sound thread may render behind the
  // clock and catch up later, which places a sound up to some hundreds of
  // milliseconds early in the file, but never before the previous answer.
  constexpr int kRenderBehindMs = 700;
  const auto& clicks = run.clicks();
  for (size_t i = 0; i < clicks.size(); ++i) {
    const auto& [step, at] = clicks[i];
    if (at <= newGameAt || step.ends_with(" turned")) continue;
    const int previous = i > 0 ? run.markMs(clicks[i - 1].first) : -1;
    const int from = std::max(at - kRenderBehindMs, previous + 100);
    heard.expect("the button at " + step, from, std::max(at + 800, run.markMs(step) + 300), true);
  }
  for (const char* p : kHeardTyping)
    // The typing began after the last look that showed none of the page,
    // and a loaded machine may show the test most of it at once.
    heard.expect(std::string("typing of ") + p, run.notYetMs(std::string(p) + " begins"), run.markMs(p), true);
  for (int wrong = 1; wrong <= 3; ++wrong) {
    const std::string name = "wrong item " + std::to_string(wrong);
    // The shout comes with the bubble, which a loaded machine may have drawn
    // some time before the test saw it.
    heard.expect(name + ": the shout", run.notYetMs(name + ": presented") - 300, run.markMs(name + ": presented") + 1200,
                 true);
    // The damage comes with the page's turn, which a loaded machine shows
    // the test some time after the click that made it.
    const int turned = run.markMs(name + ": the guard's answer turned");
    const int clicked = run.clickMs(name + ": the guard's answer turned");
    heard.expectNoise(name + ": the damage", (clicked >= 0 ? std::min(clicked, turned) : turned) - 200, turned + 1500);
  }
  heard.expect("the objection's shout", run.notYetMs("the photo: presented") - 300,
               run.markMs("the photo: presented") + 1200, true);
  for (const std::string& line : run.missingFiles({"\"sound\\", "APP_PARAM_SE", "APP_PARAM_BGM", "APP_PARAM_STRM"}))
    ADD_FAILURE() << "a sound the bundle lacks: " << line;
  std::printf("quick clicks lost: %d\n", run.lostClicks());
}

// Run 4: a new game by keys, the other answer by its key, and the story's menu.
TEST_F(PlayThrough, TheOtherAnswerByKeysAndTheStoryMenu) {
  GameRun run("keys");
  ASSERT_TRUE(toTopMenu(run));
  ASSERT_TRUE(newGame(run));
  // The advance key turns the pages up to the choice.
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "sce00 page " + std::to_string(i) + " by key";
    ASSERT_TRUE(run.waitFor(name, [](const Screen& s) { return s.pageWaits(); }));
    const int text = run.last().text();
    ASSERT_TRUE(run.key(name + " turned", XK_Return, [text](const Screen& s) {
      return !s.listening() || s.text() * 2 < text;
    }));
  }
  ASSERT_TRUE(run.waitTyped("sce00 choice typed", [](const Screen& s) { return s.plate() && s.text() > 60; }));
  ASSERT_TRUE(run.key("choice: the clock (key 2)", XK_2, leftChoice(run.last())));
  ASSERT_TRUE(run.waitFor("sce00 clock", [](const Screen& s) { return s.pageWaits(); }));
  EXPECT_EQ(run.last().count(kLines, yellowish), 0) << "the clock's answer, not the guard's with its yellow word";
  // The story's menu.
  // The story's menu: the save screen over the paused story, left by Escape
  // and again by its back button.
  auto saveScreen = [](const Screen& s) { return !s.listening() && s.is(kSaveSlot, kEmptySlotColour); };
  ASSERT_TRUE(run.click("story menu", kMenu, saveScreen));
  ASSERT_TRUE(run.key("story menu left by Escape", XK_Escape, [](const Screen& s) { return s.pageWaits(); }));
  ASSERT_TRUE(run.click("story menu again", kMenu, saveScreen));
  ASSERT_TRUE(run.click("story menu left by back", kBackButton, [](const Screen& s) { return s.pageWaits(); }));
  run.end();
}

}  // namespace
