// The save and load screen's parts through the unit hub, frame by frame: the
// slot panels' texts and pictures from the slot headers (values outside their
// tables too), empty and in-message variants, touches through the headless
// view and the pad, the gates on input, the tabs and the caption, a panel
// whose owner is not the screen, and layouts that lack what the parts name.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/KxBytes.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppSound.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/support/KxSoundCalls.h"

namespace {

using namespace commongui;
using Slot = uSaveLoadGUI::cSlot;
using Tab = uSaveLoadGUI::cTab;

// The made-up layouts give this length to the sequences from addSequences. A part's look therefore
// ends well within the 20 frames runUntil allows, and the caption test, which expects frame 2 for
// mode 2, has a frame that far in.
constexpr u32 SEQ_FRAMES = 3;
// Paths are kept without their extension, as the units take them; the code that writes a layout
// adds ".gui".
constexpr const char* kScreenLayout = "UI\\4_menu\\40_title\\data";
constexpr const char* kOwnerLayout = "UI\\test\\slot_owner";

// What a test layout leaves out.
struct LayoutLack {
  bool slot1 = false;        // instance 30
  bool slotObjects = false;  // the slot panels' texts, picture and object 52
};

// Both ends of a range belong to it: {1, 3} makes sequences 1, 2 and 3, and {5, 5} makes just 5.
void addSequences(KxGuiBuilder::Animation& a, std::initializer_list<std::pair<u32, u32>> ranges) {
  for (const auto& [from, to] : ranges)
    for (u32 id = from; id <= to; ++id) a.sequence(id, "s" + std::to_string(id), SEQ_FRAMES);
}

// The object is a cGUIObjMessageProbe, which textOf and the tab and caption tests rely on when
// they cast to it and read mText.
void text(KxGuiBuilder::Animation& a, u32 id, f32 y) {
  a.object(id, "t" + std::to_string(id), "cGUIObjMessageProbe", 0)
      .init("PosY", V::f(y))
      .init("Size", V::v4(100, 8, 0, 0));
}

// A slot panel's animation: the panel face (200 x 80), both languages' texts,
// the picture and object 52, with every look of the panel.
void slotAnimation(KxGuiBuilder& b, u32 id, bool objects) {
  auto& a = b.animation(id, "slot" + std::to_string(id));
  addSequences(a, {{1, 3}, {5, 5}, {7, 7}, {10009, 10009}, {10012, 10012}, {1000000, 1000013}, {1000040, 1000043}});
  a.object(100, "root", "cGUIObjRoot");
  a.object(7, "panel", "cGUIObjPolygon", 0).init("Size", V::v4(200, 80, 0, 0));
  // The panel face stays even without the other objects, so a bare panel still has an area that a
  // tap can hit.
  if (!objects) return;
  // Two sets of seven texts. The second, from 57 to 56, stands in the order of the TEXT_ indices,
  // the same order the bundle test lists for English.
  for (u32 t : {17, 18, 28, 19, 29, 30, 32, 57, 59, 58, 60, 61, 62, 56}) text(a, t, 0);
  a.object(36, "picture", "cGUIObjTexture", 0).init("Size", V::v4(64, 16, 0, 0));
  a.object(52, "extra", "cGUIObjPolygon", 0).init("Size", V::v4(4, 4, 0, 0));
}

// Gives each instance named an Execute track that is true from frame 0. An id passed here must
// belong to an instance the layout has, which is why instance 30 gets its own conditional call in
// screenLayout.
void execute(KxGuiBuilder& b, std::initializer_list<u32> ids) {
  for (u32 id : ids) b.executeTrack(id, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
}

// The screen's layout: slot panels 3 and 30, the caption 10 and the six tabs.
KxGuiBuilder screenLayout(const LayoutLack& lack = {}) {
  // Animations 1, 2 and 3 are the slot panel, the caption and the tab; the instances below refer
  // to them by these numbers.
  KxGuiBuilder b;
  slotAnimation(b, 1, !lack.slotObjects);
  auto& info = b.animation(2, "info");
  addSequences(info, {{1, 3}, {10012, 10012}, {1000019, 1000027}});
  info.object(100, "root", "cGUIObjRoot");
  text(info, 10, 0);
  text(info, 38, 10);
  auto& tab = b.animation(3, "tab");
  addSequences(tab, {{1, 3},
                     {10009, 10009},
                     {10012, 10012},
                     {1000019, 1000021},
                     {1000044, 1000044},
                     {1000034, 1000036},
                     {1000039, 1000039},
                     {1000049, 1000052},
                     {1000055, 1000058},
                     {1000060, 1000063},
                     {1000065, 1000068}});
  tab.object(100, "root", "cGUIObjRoot");
  tab.object(101, "face", "cGUIObjPolygon", 0).init("Size", V::v4(50, 20, 0, 0));
  for (u32 t : {9, 19, 24}) text(tab, t, 0);

  // Instances start in sequence 1 and react to touches. The setup test expects 10012 afterwards,
  // so a part that was not bound would be noticed by its sequence.
  auto anim = [&](u32 id, const char* name, s32 animation, f32 x, f32 y) {
    b.instance(id, name, "cGUIInstAnimation")
        .init("AnimationId", V::i(animation))
        .init("SequenceId", V::i(1))
        .init("Mouse Reaction", V::b(true))
        .init("PosX", V::f(x))
        .init("PosY", V::f(y));
  };
  // With its 200 x 80 face, slot 0 covers 20-220 by 20-100 and slot 1 covers 110-190 in height. A
  // touch at 100, 70 therefore hits slot 0 alone, and one at 300, 70 is off both. Moving a panel
  // means changing those touches too.
  anim(3, "slot0", 1, 20, 20);
  if (!lack.slot1) anim(30, "slot1", 1, 20, 110);
  anim(10, "info", 2, 250, 20);
  // The order sets the places: tab i stands at x = 10 + 65 * i. Instance 50 has i = 1 and covers
  // 75-125 by 210-230, where the tab test touches it at 90, 220. The last tab ends at 385, inside
  // the 400 wide view.
  const u32 tabs[] = {51, 50, 56, 55, 54, 57};
  for (u32 i = 0; i < 6; ++i) anim(tabs[i], ("tab" + std::to_string(tabs[i])).c_str(), 3, 10.0f + 65.0f * f32(i), 210);
  mainFlow(b);
  execute(b, {3, 10, 51, 50, 56, 55, 54, 57});
  if (!lack.slot1) execute(b, {30});
  b.setStartFlow(0);
  return b;
}

// A window of another kind with one slot panel in its instance 13.
KxGuiBuilder ownerLayout() {
  // Same panel animation and same place as the screen's slot 0, so the touch at 100, 70 lands on
  // this panel as well.
  KxGuiBuilder b;
  slotAnimation(b, 1, true);
  b.instance(13, "panel", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(1))
      .init("Mouse Reaction", V::b(true))
      .init("PosX", V::f(20))
      .init("PosY", V::f(20));
  mainFlow(b);
  execute(b, {13});
  b.setStartFlow(0);
  return b;
}

// A slot header's fields.
struct Header {
  // The fields are signed so that cases can hold values below the tables. The defaults describe a
  // marked slot at the first entry of each table, and the one-digit hour, minute and second show
  // that the date text pads with zeros.
  s32 scenario = 0, sceMode = 0, day = 0, part = 0, player = 0;
  u8 mark = 1;
  s32 date[6] = {2026, 12, 24, 9, 5, 7};
};

class SaveLoadPartsTest : public CommonGUITest {
 protected:
  f64 viewWidth() const override { return 400.0; }
  f64 viewHeight() const override { return 240.0; }

  void SetUp() override {
    CommonGUITest::SetUp();
    // A fatal assertion leaves only the function it stands in, so the base's failure has to be
    // asked for here before anything builds on its setup.
    if (HasFatalFailure()) return;
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    mpSound.reset(kxtest::newSoundWithoutThreads());
    mpSave = std::make_unique<sAppSaveData>();
    mpSave->init();
    // Expected texts name their source: "s6" is message 6 of ios_saveload and "t17" is message 17
    // of title. With 23 messages the highest index is 22, which both files' cases reach.
    ASSERT_TRUE(write("msg\\ios_saveload_jpn.gmd", messages("ios_saveload", "s", 23)));
    ASSERT_TRUE(write("msg\\title_jpn.gmd", messages("title", "t", 23)));
    // The owner layout has one form and can be written here. The screen's layout depends on what a
    // test leaves out, so createScreen writes it.
    ASSERT_TRUE(write(std::string(kOwnerLayout) + ".gui", ownerLayout().build()));
  }
  void TearDown() override {
    // The base goes first, while the save data and the sound still exist for whatever it takes
    // down; the two then go in the reverse order of their making.
    CommonGUITest::TearDown();
    mpSave.reset();
    mpSound.reset();
  }

  void createScreen(const LayoutLack& lack = {}) {
    // The layout must be on disk before the unit is created, because the screen loads it by path.
    ASSERT_TRUE(write(std::string(kScreenLayout) + ".gui", screenLayout(lack).build()));
    mpUnits->createSaveLoadGUI();
    frame();
    mpScreen = mpUnits->getSaveLoadGUI().get();
    ASSERT_NE(mpScreen, nullptr);
    mpFitted = mpScreen;
    // The instances take their places in the frame after the layout loaded.
    frame();
  }
  // A GUI of another class on the hub's line, over the owner layout.
  uAppGUI* createOwner() {
    // The unit is handed to the hub and the fixture never deletes it; mpFitted and the returned
    // pointer merely refer to it.
    auto* owner = new uAppGUI(kOwnerLayout);
    EXPECT_TRUE(mpUnits->addUnit(sAppUnit::LINE_NOPAUSE_GUI, owner, sAppUnit::MASK_STATIC_GUI));
    frame();
    mpFitted = owner;
    return owner;
  }

  // Writes straight into the header that the save data holds for the row: 0 and 1 are the two
  // slots, 2 is the snapshot. A panel takes up new values when it is shown, so the tests write
  // first and call show afterwards.
  void writeHeader(s64 row, const Header& h) {
    u8* p = mpSave->getSlotHeader(row);
    ASSERT_NE(p, nullptr);
    // The casts to u32 keep the bits, so -1 is stored as 0xffffffff and still stands for a value
    // below the tables.
    kxWrite32(p + nSaveData::SLOT_SCENARIO, u32(h.scenario));
    kxWrite32(p + nSaveData::SLOT_SCE_MODE, u32(h.sceMode));
    kxWrite32(p + nSaveData::SLOT_NOW_DAY, u32(h.day));
    kxWrite32(p + nSaveData::SLOT_NOW_PART, u32(h.part));
    kxWrite32(p + nSaveData::SLOT_PLAYER, u32(h.player));
    // Must keep the order of Header::date, year to second, since the loop pairs the two by index.
    const u32 dateFields[] = {nSaveData::SLOT_YEAR,   nSaveData::SLOT_MONTH,  nSaveData::SLOT_DAY,
                              nSaveData::SLOT_HOUR,   nSaveData::SLOT_MINUTE, nSaveData::SLOT_SECOND};
    for (u32 i = 0; i < 6; ++i) kxWrite32(p + dateFields[i], u32(h.date[i]));
    p[nSaveData::SLOT_MARK] = h.mark;
  }

  // A touch down and up at one place, a frame each.
  void tap(f64 x, f64 y) {
    // Phase 0 is down, 1 a move and 3 up. The frame in between lets the part see the press before
    // the release; without it both would arrive in one update.
    touch(0, x, y);
    frame();
    touch(3, x, y);
    frame();
  }

  static const std::string& textOf(const Slot& s, u32 n) {
    // A text that differs from "" keeps a missing object apart from one that is there but empty,
    // which many cases expect.
    static const std::string none = "<no object>";
    const auto* o = static_cast<const cGUIObjMessageProbe*>(s.getTextObject(n));
    return o ? o->mText : none;
  }
  // A missing object counts as not shown, so a false result alone does not prove that the object
  // exists.
  static bool shown(const Slot& s, u32 n) { return s.getTextObject(n) && s.getTextObject(n)->isVisible(); }
  static cGUIObjTexture* picture(const uSaveLoadGUI::cBase& part) {
    return uAppGUI::getObject<cGUIObjTexture>(part.getInstance(), 36);
  }
  static cGUIObject* object52(const uSaveLoadGUI::cBase& part) {
    return uAppGUI::getObject<cGUIObject>(part.getInstance(), 52);
  }
  static s32 sequence(const uSaveLoadGUI::cBase& part) { return part.getInstance()->getSequenceId(); }
  // Frames until the part reaches the state (at most 20).
  template <class Part>
  bool runUntil(const Part& part, u8 state) {
    // The state is checked before the first frame, so a part already there costs none. A state
    // that begins and ends within one frame would be passed over.
    for (int i = 0; i < 20 && part.getPartState() != state; ++i) frame();
    return part.getPartState() == state;
  }
  // Counts the recorded playSe calls whose first two arguments are 0 and the given number. The
  // record grows until it is cleared, so a test that wants a count per case clears it first.
  int sePlays(s32 no) const {
    int n = 0;
    for (const auto& c : kxtest::soundCalls(mpSound).calls())
      if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == no) ++n;
    return n;
  }

  std::unique_ptr<sAppSound> mpSound;
  std::unique_ptr<sAppSaveData> mpSave;
  uSaveLoadGUI* mpScreen = nullptr;
};

TEST_F(SaveLoadPartsTest, SetupBindsThePartsAndHidesThem) {
  createScreen();
  EXPECT_EQ(mpScreen->getPriority(), uSaveLoadGUI::PRIORITY);
  EXPECT_FALSE(mpScreen->isShown());  // until a screen opens it
  // Slot i starts on row i. Later tests rely on this when they write row 1 and show slot 1 without
  // calling setRow.
  for (u32 i = 0; i < 2; ++i) {
    const Slot& s = mpScreen->getSlot(i);
    ASSERT_NE(s.getInstance(), nullptr);
    EXPECT_EQ(s.getRow(), s64(i));
    EXPECT_EQ(sequence(s), 10012);
    EXPECT_EQ(s.getPartState(), Slot::PART_INACTIVE);
    EXPECT_FALSE(object52(s)->isVisible());
  }
  // The kinds do not simply follow the index: tab 3 is kind 4 and tab 4 is kind 3.
  const s32 kinds[] = {0, 1, 2, 4, 3, 5};
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(mpScreen->getTab(i).getKind(), kinds[i]);
    EXPECT_EQ(sequence(mpScreen->getTab(i)), 10012);
  }
  EXPECT_TRUE(mpScreen->isPartsSettled());
}

TEST_F(SaveLoadPartsTest, APanelWithDataShowsTheHeaderAndValuesOutsideTheTablesShowNothing) {
  createScreen();
  struct Case {
    const char* what;
    s64 row;
    Header header;
    const char *episode, *title, *modeDay;
    s32 picture;  // index; the band is checked when shown
    bool pictureShown;
  };
  // Mode and day are offsets from s13 and s15, so mode 1 with day 2 gives "s14s17". Titles count
  // from t17, and scenarios 5 and 6 share t22. Episodes follow no such run: 0 is s6, 2 is s9, 3 is
  // s10, 5 and 6 are s8. In "huge", day 0x40000000 times four wraps to 0 in 32 bits, so an
  // unchecked table offset could land on the first entry.
  const Case cases[] = {
      {"first of each", 0, {0, 0, 0, 0, 0, 1}, "s6", "t17", "s13s15", 0, true},
      {"last of each", 1, {5, 1, 2, 2, 1, 1}, "s8", "t22", "s14s17", 1, true},
      {"episode 6, third band", 0, {6, 0, 1, 1, 2, 1}, "s8", "t22", "s13s16", 2, true},
      {"unmarked: no picture", 1, {2, 0, 0, 0, 1, 0}, "s9", "t19", "s13s15", 1, false},
      {"above the tables", 0, {7, 2, 3, 3, 3, 1}, "", "", "", -1, false},
      {"below the tables", 1, {-1, -1, -1, -1, -1, 1}, "", "", "", -1, false},
      {"huge", 0, {0x7fffffff, 1, 0x40000000, 2, 0x7fffffff, 1}, "", "", "s14", -1, false},
      {"snapshot row", 2, {3, 1, 0, 0, 0, 1}, "s10", "t20", "s14s15", 0, true},
  };
  // Left, top, right and bottom by picture index. The bands are 82 high and 96 apart, but not in
  // index order: index 1 is the lowest band and index 2 the middle one.
  const f32 bands[3][4] = {{0, 0, 512, 82}, {0, 192, 512, 274}, {0, 96, 512, 178}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One panel serves all the cases, so show must also undo the case before: hide a picture that
    // was visible, empty a text, and bring back or drop the slot name.
    Slot& s = mpScreen->getSlot(0);
    s.setRow(c.row);
    writeHeader(c.row, c.header);
    // The arguments are empty, focused, mode and animated. Without animation the panel is at rest
    // at once, so the checks need no frame in between.
    s.show(false, false, 1, false);
    EXPECT_EQ(textOf(s, Slot::TEXT_EPISODE), c.episode);
    EXPECT_EQ(textOf(s, Slot::TEXT_TITLE), c.title);
    EXPECT_EQ(textOf(s, Slot::TEXT_MODE_DAY), c.modeDay);
    EXPECT_EQ(textOf(s, Slot::TEXT_DATE), "2026/12/24 09:05:07");
    EXPECT_EQ(s.getPictureIndex(), c.picture);
    // The unmarked case keeps its index of 1 while the picture is hidden: the index comes from the
    // player, the visibility needs the mark as well.
    EXPECT_EQ(picture(s)->isVisible(), c.pictureShown);
    if (c.pictureShown) {
      const KxFloat4 r = picture(s)->getTextureRect();
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(r.v[k], bands[c.picture][k]);
    }
    // The flag follows the mark alone. A marked header with player 3 has it set although the index
    // is -1 and no picture shows.
    EXPECT_EQ(bool(s.getDispFlags() & Slot::DISP_PICTURE), c.header.mark != 0);
    // The snapshot slot has no name; the part text and object 52 stay hidden.
    EXPECT_EQ(shown(s, Slot::TEXT_SLOT_NAME), c.row < 2);
    if (c.row < 2) {
      EXPECT_EQ(textOf(s, Slot::TEXT_SLOT_NAME), c.row == 0 ? "s3" : "s4");
    }
    for (u32 t : {Slot::TEXT_EPISODE, Slot::TEXT_TITLE, Slot::TEXT_MODE_DAY, Slot::TEXT_DATE}) EXPECT_TRUE(shown(s, t));
    EXPECT_FALSE(shown(s, Slot::TEXT_PART));
    EXPECT_FALSE(shown(s, Slot::TEXT_NO_DATA));
    EXPECT_FALSE(object52(s)->isVisible());
    EXPECT_EQ(sequence(s), 1);
    EXPECT_EQ(s.getPartState(), Slot::PART_IDLE);
  }
}

TEST_F(SaveLoadPartsTest, APartTextOutsideItsTableIsEmpty) {
  createScreen();
  const struct {
    s32 part;
    const char* text;
  } cases[] = {{0, "s18"}, {2, "s20"}, {3, ""}, {-5, ""}};
  // The part text is s18 plus the value, so 2 gives "s20" and 3 is past the end. The object is
  // filled even though the panel keeps it hidden, which is why the text is read without asking for
  // visibility.
  for (const auto& c : cases) {
    Header h;
    h.part = c.part;
    writeHeader(1, h);
    mpScreen->getSlot(1).show(false, false, 1, false);
    EXPECT_EQ(textOf(mpScreen->getSlot(1), Slot::TEXT_PART), c.text) << c.part;
  }
}

TEST_F(SaveLoadPartsTest, AnEmptyPanelShowsItsNameAndNoDataAndIsDisabledOutsideSaving) {
  createScreen();
  struct Case {
    s32 mode;
    bool focused;
    u32 flags;
    s32 look;
    u8 state;
  };
  // Mode 1 is saving, where an empty slot can be chosen. In modes 0 and 2 the disabled look wins
  // over focus: the focused flag is still set, but the part stays PART_IDLE with look 1000009 and
  // does not become PART_FOCUSED.
  const Case cases[] = {
      {0, false, Slot::DISP_EMPTY | Slot::DISP_DISABLED, 1000009, Slot::PART_IDLE},
      {2, true, Slot::DISP_EMPTY | Slot::DISP_FOCUSED | Slot::DISP_DISABLED, 1000009, Slot::PART_IDLE},
      {1, false, Slot::DISP_EMPTY, 1000000, Slot::PART_IDLE},
      {1, true, Slot::DISP_EMPTY | Slot::DISP_FOCUSED, 1000003, Slot::PART_FOCUSED},
  };
  writeHeader(0, Header{});  // a header behind an empty panel is not read
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " focused " << c.focused);
    Slot& s = mpScreen->getSlot(0);
    s.show(true, c.focused, c.mode, false);
    // DISP_PICTURE is masked out because this test is about the other flags; the picture is
    // checked by its index and visibility below.
    EXPECT_EQ(s.getDispFlags() & ~Slot::DISP_PICTURE, c.flags);
    EXPECT_EQ(sequence(s), c.look);
    EXPECT_EQ(s.getPartState(), c.state);
    EXPECT_EQ(s.getPictureIndex(), -1);
    EXPECT_EQ(textOf(s, Slot::TEXT_NO_DATA), "s5");
    EXPECT_TRUE(shown(s, Slot::TEXT_NO_DATA));
    EXPECT_TRUE(shown(s, Slot::TEXT_SLOT_NAME));
    for (u32 t : {Slot::TEXT_EPISODE, Slot::TEXT_TITLE, Slot::TEXT_MODE_DAY, Slot::TEXT_PART, Slot::TEXT_DATE})
      EXPECT_FALSE(shown(s, t));
    EXPECT_FALSE(picture(s)->isVisible());
  }
  // Animated: the empty open look, then the resting one.
  Slot& s = mpScreen->getSlot(1);
  // Opening in mode 0 ends in the disabled look, so the run is 1000001, then 1000009, and 1000002
  // once closed.
  s.show(true, false, 0, true);
  EXPECT_EQ(sequence(s), 1000001);
  EXPECT_EQ(s.getPartState(), Slot::PART_OPENING);
  EXPECT_FALSE(mpScreen->isPartsSettled());
  ASSERT_TRUE(runUntil(s, Slot::PART_IDLE));
  EXPECT_EQ(sequence(s), 1000009);
  s.close();
  EXPECT_EQ(sequence(s), 1000002);
  EXPECT_TRUE(runUntil(s, Slot::PART_INACTIVE));
}

TEST_F(SaveLoadPartsTest, TouchesOnASlotPanel) {
  createScreen();
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  writeHeader(0, Header{});
  struct Case {
    const char* what;
    bool empty;
    s32 mode;
    f64 releaseX;  // the touch starts on slot 0 at 100, 70
    s64 decided;
    s32 heldLook;
    s32 afterLook;
    int refusals;
  };
  // An afterLook of -1 is never compared: those cases release at 100 and decide, which skips both
  // checks of it. A disabled panel shows no pressed look at all and keeps 1000009 throughout.
  const Case cases[] = {
      {"released on it", false, 1, 100, 0, 10009, -1, 0},
      {"empty in saving", true, 1, 100, 0, 1000004, -1, 0},
      {"moved off", false, 1, 300, -1, 10009, 1, 0},
      {"empty and disabled", true, 0, 100, -1, 1000009, 1000009, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kxtest::soundCalls(mpSound).clear();
    // A decided panel moves the screen on; each case waits again.
    mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
    mpScreen->getSlot(0).show(c.empty, false, c.mode, false);
    // Clears the row left by the case before, so that a 0 below can come only from this case's
    // touch.
    mpScreen->decideSlot(-1);
    const Slot& s = mpScreen->getSlot(0);
    touch(0, 100, 70);
    frame();
    EXPECT_EQ(sequence(s), c.heldLook);
    // The pressed look must already be gone while the finger is still down but off the panel; the
    // release there then decides nothing.
    if (c.releaseX != 100) {
      touch(1, c.releaseX, 70);
      frame();
      EXPECT_EQ(sequence(s), c.afterLook);
    }
    touch(3, c.releaseX, 70);
    frame();
    EXPECT_EQ(mpScreen->getDecidedRow(), c.decided);
    // The refusal sound belongs to a touch on a disabled panel. Moving off an enabled one stays
    // silent.
    EXPECT_EQ(sePlays(9), c.refusals);
    if (c.decided >= 0) {
      EXPECT_EQ(s.getPartState(), Slot::PART_DECIDED);
      EXPECT_TRUE(runUntil(s, Slot::PART_INACTIVE));
    } else {
      // Two more frames make sure that a panel which was not decided does not change state late.
      frames(2);
      EXPECT_EQ(s.getPartState(), Slot::PART_IDLE);
      EXPECT_EQ(sequence(s), c.afterLook);
    }
  }
}

TEST_F(SaveLoadPartsTest, ThePadDecidesTheFocusedPanelAndItsTouchButtonStandsForATouch) {
  createScreen();
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  writeHeader(1, Header{});
  mpScreen->getSlot(0).show(false, false, 1, false);
  mpScreen->getSlot(1).show(false, true, 1, false);
  ASSERT_EQ(mpScreen->getSlot(1).getPartState(), Slot::PART_FOCUSED);
  EXPECT_EQ(sequence(mpScreen->getSlot(1)), 5);
  // Both panels have data and could be decided, so row 1 shows that the pad button goes by focus
  // and not by the first panel in line.
  frame(padBit(0));
  EXPECT_EQ(mpScreen->getDecidedRow(), 1);
  EXPECT_EQ(mpScreen->getSlot(1).getPartState(), Slot::PART_DECIDED);
  EXPECT_EQ(mpScreen->getSlot(0).getPartState(), Slot::PART_IDLE);  // only the focused one

  // A disabled panel refuses a press of the pad's touch button where the touch last was.
  ASSERT_TRUE(runUntil(mpScreen->getSlot(1), Slot::PART_INACTIVE));
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  mpScreen->getSlot(0).show(true, false, 0, false);
  mpScreen->getSlot(1).show(false, false, 1, false);
  // This tap does two things: it is refused once itself, and it leaves the last touch place on
  // slot 0 for the button press that follows. The count therefore goes from 1 to 2.
  tap(100, 70);
  EXPECT_EQ(sePlays(9), 1);
  frame(padBit(14));
  EXPECT_EQ(sePlays(9), 2);
  EXPECT_EQ(mpScreen->getDecidedRow(), 1);  // the earlier one
}

TEST_F(SaveLoadPartsTest, FocusFollowsTheScreensModeAndKeepsAPressedLook) {
  createScreen();
  writeHeader(0, Header{});
  struct Case {
    s32 screenMode;
    bool empty;
    s32 unfocusedLook;
  };
  // show gets mode 1 in all cases, so the difference in the unfocused look comes from the screen's
  // own mode: an empty panel falls back to 1000009 in modes 0 and 2 but to 1000000 in mode 1. A
  // panel with data returns to 1 in mode 0.
  const Case cases[] = {{0, true, 1000009}, {2, true, 1000009}, {1, true, 1000000}, {0, false, 1}};
  Slot& s = mpScreen->getSlot(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.screenMode << " empty " << c.empty);
    mpScreen->setMode(c.screenMode);
    s.show(c.empty, false, 1, false);
    s.setFocus(true, false);
    EXPECT_EQ(s.getPartState(), Slot::PART_FOCUSED);
    EXPECT_TRUE(s.getDispFlags() & Slot::DISP_FOCUSED);
    // Taking focus gives an empty panel its enabled look 1000000 even where the screen's mode will
    // disable it again once focus is lost.
    EXPECT_EQ(sequence(s), c.empty ? 1000000 : 1);
    s.setFocus(false, false);
    EXPECT_EQ(s.getPartState(), Slot::PART_IDLE);
    EXPECT_FALSE(s.getDispFlags() & Slot::DISP_FOCUSED);
    EXPECT_EQ(sequence(s), c.unfocusedLook);
  }
  s.show(false, false, 1, false);
  // Puts the panel in its pressed look by hand. Focus must not replace that look, while decide
  // does, going back to 1 before the panel closes.
  s.play(10009, false);
  s.setFocus(true, false);
  EXPECT_EQ(sequence(s), 10009);
  s.decide();
  EXPECT_EQ(sequence(s), 1);
  EXPECT_EQ(s.getPartState(), Slot::PART_DECIDED);
  EXPECT_TRUE(runUntil(s, Slot::PART_INACTIVE));
}

TEST_F(SaveLoadPartsTest, NoInputUntilTheWindowTheBackButtonTheScreenAndTheOtherPartsAreIdle) {
  // The back button's layout and messages must be in place before the unit that loads them is
  // created.
  ASSERT_TRUE(write("UI\\0_system\\03_panel\\ios_sys_panel00.gui", backButtonLayout(30).build()));
  ASSERT_TRUE(write("msg\\UI_jpn.gmd", messages("UI", "m", 4)));
  createScreen();
  mpUnits->createBackBtnGUI();
  frames(4);
  uBackBtnGUI* back = mpUnits->getBackBtnGUI().get();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->mpInstBtn, nullptr);
  writeHeader(0, Header{});
  enum Gate { NONE, SCREEN_BUSY, BUTTON_OPENING, WINDOW_BUSY, WINDOW_IDLE, TAB_OPENING };
  struct Case {
    Gate gate;
    bool decides;
  };
  // The first case proves that the tap works with nothing in its way, so a refusal later is due to
  // the gate. WINDOW_IDLE shows that a window which merely exists does not block input.
  const Case cases[] = {{NONE, true},         {SCREEN_BUSY, false}, {BUTTON_OPENING, false},
                        {WINDOW_BUSY, false}, {WINDOW_IDLE, true},  {TAB_OPENING, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.gate));
    // State 4 stands for a screen that is not waiting; all other gates are tried in STATE_WAIT so
    // that only one thing blocks at a time.
    mpScreen->setState(c.gate == SCREEN_BUSY ? 4 : uSaveLoadGUI::STATE_WAIT);
    mpScreen->getSlot(0).show(false, false, 1, false);
    mpScreen->decideSlot(-1);
    // Its pressed look runs for 30 frames.
    if (c.gate == BUTTON_OPENING) back->mpInstBtn->setSequenceId(10006);
    if (c.gate == WINDOW_BUSY || c.gate == WINDOW_IDLE) {
      // The window runs one frame before its state is set by hand, so its own start does not
      // overwrite the value.
      mpUnits->createSysMsgGUI();
      frame();
      // A window waiting in its choice state stays busy.
      mpUnits->getSysMsgGUI()->mRno = c.gate == WINDOW_IDLE ? uSaveLoadGUI::SYSMSG_IDLE : 3;
    }
    // The opening look lasts three frames and the tap takes two, so press and release both fall
    // while the tab is still opening.
    if (c.gate == TAB_OPENING) mpScreen->getTab(1).setLabel(0, true);
    tap(100, 70);
    EXPECT_EQ(mpScreen->getDecidedRow(), c.decides ? 0 : -1);
    // Each gate is lifted again before the next case, and the six frames let a decided panel
    // finish closing. Otherwise one case would block the next.
    if (c.gate == BUTTON_OPENING) back->mpInstBtn->setSequenceId(1);
    if (c.gate == WINDOW_BUSY || c.gate == WINDOW_IDLE) mpUnits->deleteSysMsgGUI();
    if (c.gate == TAB_OPENING) mpScreen->getTab(1).hide(false);
    frames(6);
  }
}

TEST_F(SaveLoadPartsTest, TabsPlayTheirLabelsLooksAndReportATapOnceItsLookEnds) {
  createScreen();
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  Tab& title = mpScreen->getTab(uSaveLoadGUI::TAB_TITLE);  // instance 50, at 75, 210
  title.setLabel(0, true);
  EXPECT_EQ(sequence(title), 1000035);
  EXPECT_EQ(title.getPartState(), Tab::PART_OPENING);
  ASSERT_TRUE(runUntil(title, Tab::PART_IDLE));
  EXPECT_EQ(sequence(title), 1000034);
  touch(0, 90, 220);
  frame();
  EXPECT_EQ(sequence(title), 1000039);
  touch(3, 90, 220);
  frame();
  EXPECT_EQ(title.getPartState(), Tab::PART_DECIDED);
  // The release brings back the resting look and starts PART_DECIDED. The screen learns of the tab
  // only when that look has run out, so the decided tab is still -1 here and 1 after runUntil.
  EXPECT_EQ(sequence(title), 1000034);
  EXPECT_EQ(mpScreen->getDecidedTab(), -1);  // not before the look ends
  ASSERT_TRUE(runUntil(title, Tab::PART_IDLE));
  EXPECT_EQ(mpScreen->getDecidedTab(), 1);

  title.hide(true);
  EXPECT_EQ(sequence(title), 1000036);
  EXPECT_TRUE(runUntil(title, Tab::PART_INACTIVE));
  title.hide(false);
  EXPECT_EQ(sequence(title), 10012);

  // Each label's normal, open, close and pressed variant; other labels and looks unchanged.
  struct Case {
    s32 label;
    s32 looks[4];
  };
  // The caller asks for the plain looks 1, 2, 3 and 10009 and the tab turns them into its label's
  // own: with label 3, asking for 2 plays 1000020. Label 1 has no looks of its own and plays the
  // number asked for.
  const Case cases[] = {{0, {1000034, 1000035, 1000036, 1000039}}, {3, {1000019, 1000020, 1000021, 1000044}},
                        {4, {1000065, 1000066, 1000067, 1000068}}, {5, {1000060, 1000061, 1000062, 1000063}},
                        {6, {1000055, 1000056, 1000057, 1000058}}, {7, {1000049, 1000050, 1000051, 1000052}},
                        {1, {1, 2, 3, 10009}}};
  Tab& manual = mpScreen->getTab(uSaveLoadGUI::TAB_MANUAL);
  const s32 requested[] = {1, 2, 3, 10009};
  for (const Case& c : cases) {
    manual.setLabel(c.label, false);
    EXPECT_EQ(manual.getPartState(), Tab::PART_IDLE);
    for (u32 k = 0; k < 4; ++k) {
      manual.play(requested[k], false);
      EXPECT_EQ(sequence(manual), c.looks[k]) << c.label << " " << requested[k];
    }
    // The hidden look 10012 is the same under all these labels, so hiding a tab does not depend on
    // what it says.
    manual.play(10012, false);
    EXPECT_EQ(sequence(manual), 10012);
  }
}

TEST_F(SaveLoadPartsTest, TabAndCaptionTexts) {
  createScreen();
  auto tabText = [&](u32 tab) {
    return static_cast<cGUIObjMessageProbe*>(
               uAppGUI::getObject<cGUIObjMessage>(mpScreen->getTab(tab).getInstance(), 9))
        ->mText;
  };
  mpScreen->getTab(uSaveLoadGUI::TAB_TITLE).setLabel(0, false);
  mpScreen->getTab(uSaveLoadGUI::TAB_DELETE).setLabel(3, false);
  EXPECT_EQ(tabText(uSaveLoadGUI::TAB_TITLE), "s22");
  EXPECT_EQ(tabText(uSaveLoadGUI::TAB_DELETE), "s21");

  uSaveLoadGUI::cInfo& info = mpScreen->getInfo();
  auto* caption = static_cast<cGUIObjMessageProbe*>(uAppGUI::getObject<cGUIObjMessage>(info.getInstance(), 10));
  ASSERT_NE(caption, nullptr);
  // Modes 0 to 2 take the message and the start frame of the same number. Modes 3 and 4 fall back
  // to those of mode 0, and mode 9, outside the table, gives an empty text at frame 0.
  const struct {
    s32 mode;
    const char* text;
    f32 frame;
  } cases[] = {{0, "s0", 0}, {1, "s1", 1}, {2, "s2", 2}, {3, "s0", 0}, {4, "s0", 0}, {9, "", 0}};
  for (const auto& c : cases) {
    info.setMode(c.mode, true);
    EXPECT_EQ(caption->mText, c.text) << c.mode;
    EXPECT_EQ(info.getPartState(), uSaveLoadGUI::cBase::PART_OPENING);
    EXPECT_EQ(sequence(info), 2);
    EXPECT_EQ(info.getInstance()->getFrame(), c.frame) << c.mode;
    // The caption ends in PART_INACTIVE and not in an idle state once its look has run out, so the
    // next mode starts afresh.
    EXPECT_TRUE(runUntil(info, uSaveLoadGUI::cBase::PART_INACTIVE));
  }
}

// The message window's panel finds its texts without the screen, and the
// screen's own panel takes the picture only when the screen exists.
TEST_F(SaveLoadPartsTest, APanelOfAnotherOwnerWorksWithoutTheScreen) {
  uAppGUI* owner = createOwner();
  auto* instance = kxCast<cGUIInstAnimation>(owner->getInstance(u32(13)));
  ASSERT_NE(instance, nullptr);
  Header h;
  h.player = 1;
  writeHeader(0, h);
  // Scenario 3 gives "s10" for the snapshot row, against "s6" for row 0, so the episode text shows
  // which header the panel read.
  writeHeader(2, Header{3, 1, 0, 0, 2, 1});

  struct Case {
    s64 row;
    bool empty;
    s32 openLook, restLook;
    const char* episode;
  };
  // Inside a message the opening looks are 1000040 with data and 1000042 without. The resting
  // looks are the same as on the screen, 1 and 1000009.
  const Case cases[] = {{2, false, 1000040, 1, "s10"}, {0, false, 1000040, 1, "s6"}, {0, true, 1000042, 1000009, ""}};
  // The pass without the screen has to come first, because createScreen adds the screen for the
  // rest of the test.
  for (bool withScreen : {false, true}) {
    if (withScreen) createScreen();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "screen " << withScreen << " row " << c.row << " empty " << c.empty);
      Slot panel;
      panel.setupInMessage(owner, instance);
      EXPECT_EQ(panel.getDispFlags(), Slot::DISP_IN_MESSAGE);
      EXPECT_EQ(sequence(panel), 10012);
      panel.setRow(c.row);
      panel.show(c.empty, false, 0, true);
      EXPECT_EQ(sequence(panel), c.openLook);
      if (!c.empty) {
        EXPECT_EQ(textOf(panel, Slot::TEXT_EPISODE), c.episode);
      }
      EXPECT_EQ(shown(panel, Slot::TEXT_SLOT_NAME), c.row < 2);
      EXPECT_EQ(shown(panel, Slot::TEXT_NO_DATA), c.empty);
      for (int i = 0; i < 20 && panel.getPartState() == Slot::PART_OPENING; ++i) {
        frame();
        // This panel is a local object that no screen updates, so the test must call update after
        // each frame; otherwise it would stay in PART_OPENING.
        panel.update();
      }
      EXPECT_EQ(panel.getPartState(), Slot::PART_IDLE);
      EXPECT_EQ(sequence(panel), c.restLook);
      // Never decides, even in the window's idle state.
      touch(0, 100, 70);
      frame();
      panel.update();
      touch(3, 100, 70);
      frame();
      panel.update();
      EXPECT_EQ(panel.getPartState(), Slot::PART_IDLE);
      EXPECT_EQ(sequence(panel), c.restLook);
    }
    if (withScreen) {
      // Row 0 with data put its picture on the screen's own slot 0 panel.
      cGUIObjTexture* own = picture(mpScreen->getSlot(0));
      EXPECT_TRUE(own->isVisible());
      // Row 0 was written with player 1, whose band starts at 192. The slot's sequence is still
      // 10012: only the picture object was touched, and the panel itself was not opened.
      EXPECT_EQ(own->getTextureRect().v[1], 192.0f);
      EXPECT_EQ(sequence(mpScreen->getSlot(0)), 10012);
    }
  }
}

TEST_F(SaveLoadPartsTest, PartsWithoutTheirInstanceOrObjectsStayInert) {
  createScreen(LayoutLack{true, true});
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  writeHeader(1, Header{});
  writeHeader(0, Header{});
  Slot& missing = mpScreen->getSlot(1);
  EXPECT_EQ(missing.getInstance(), nullptr);
  // Without an instance the calls from here to setThumbnail must neither crash nor change the
  // state. The mode is still stored, which is why getMode gives 1 at the end.
  missing.show(false, true, 1, true);
  missing.refresh(false, true, true);
  missing.setFocus(true, false);
  missing.decide();
  missing.open();
  missing.setThumbnail(1);
  EXPECT_EQ(missing.getPartState(), Slot::PART_INACTIVE);
  EXPECT_EQ(missing.getMode(), 1);

  // A panel without its texts and picture still runs its looks and decides.
  Slot& bare = mpScreen->getSlot(0);
  ASSERT_NE(bare.getInstance(), nullptr);
  EXPECT_EQ(bare.getTextObject(Slot::TEXT_EPISODE), nullptr);
  bare.show(false, false, 1, true);
  EXPECT_EQ(sequence(bare), 2);
  ASSERT_TRUE(runUntil(bare, Slot::PART_IDLE));
  tap(100, 70);
  EXPECT_EQ(mpScreen->getDecidedRow(), 0);
  EXPECT_TRUE(runUntil(bare, Slot::PART_INACTIVE));
  uSaveLoadGUI::setSlotThumbnail(2, nullptr);
  // Row 0 holds a header with a valid player at this point, yet without objects to fill the result
  // is -1.
  EXPECT_EQ(uSaveLoadGUI::setSlotTexts(0, false, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_TRUE(mpScreen->isPartsSettled());
}

TEST_F(SaveLoadPartsTest, MissingMessageFilesGiveEmptyTexts) {
  // SetUp wrote this file, so it has to go before the screen is created. The checked return value
  // makes sure the test does not run with the file still there.
  ASSERT_EQ(std::remove(mRoot.at(nativePath("msg\\title_jpn.gmd")).c_str()), 0);
  createScreen();
  writeHeader(0, Header{});
  Slot& s = mpScreen->getSlot(0);
  s.show(false, false, 1, false);
  // The episode comes from the other message file and is unaffected; only the title turns empty.
  EXPECT_EQ(textOf(s, Slot::TEXT_EPISODE), "s6");
  EXPECT_EQ(textOf(s, Slot::TEXT_TITLE), "");
}

// The bundle's layout and messages in English, the language the game runs
// in: the other languages' objects, the "_eng" files, touches on its panels.
class SaveLoadPartsBundleTest : public SaveLoadPartsTest {
 protected:
  f64 viewWidth() const override { return 960.0; }
  f64 viewHeight() const override { return 640.0; }
  void SetUp() override {
    SaveLoadPartsTest::SetUp();
    if (HasFatalFailure()) return;
    // The language is set for all settings before the screen exists, so its layout objects and
    // message files are picked for English from the start.
    for (u32 i = 0; i < sGUI::LANGUAGE_SETTINGS; ++i) mpGui->setLanguageIdForProperty(1, i);
    // The bundle's files, in this test's own root.
    for (const char* file : {"UI\\4_menu\\40_title\\data.gui", "msg\\ios_saveload_eng.gmd", "msg\\title_eng.gmd"}) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER "/") + nativePath(file));
      ASSERT_FALSE(bytes.empty()) << file;
      ASSERT_TRUE(write(file, bytes));
    }
    // createScreen is not used here, because it would write the made-up layout over the bundle's
    // file just copied.
    mpUnits->createSaveLoadGUI();
    frames(2);
    mpScreen = mpUnits->getSaveLoadGUI().get();
    ASSERT_NE(mpScreen, nullptr);
    mpFitted = mpScreen;
  }
};

TEST_F(SaveLoadPartsBundleTest, TheScreenRunsItsPartsOnTheBundlesLayout) {
  ASSERT_NE(mpScreen->getMessages(), nullptr);
  EXPECT_STREQ(mpScreen->getMessages()->getMessage(3), "File 1");
  // A request is paired with a release below; the texts may only be read in between.
  rGUIMessage* title = uAppGUI::requestMessage(uSaveLoadGUI::TITLE_MESSAGES);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->getMessage(17), "A Quiet Start");
  uAppGUI::releaseMessage(title);

  writeHeader(0, Header{});
  Slot& s = mpScreen->getSlot(0);
  // Indexed by the TEXT_ constants, so a wrong entry means that a panel took another language's
  // object for that text.
  const s32 english[] = {57, 59, 58, 60, 61, 62, 56};
  for (u32 t = 0; t < Slot::TEXT_NUM; ++t) {
    ASSERT_NE(s.getTextObject(t), nullptr) << t;
    EXPECT_EQ(s.getTextObject(t)->getId(), english[t]);
  }
  ASSERT_NE(mpScreen->getSlot(1).getInstance(), nullptr);
  // Both panels open together, one empty and one with data, so they must start different looks in
  // the same frame: 1000001 and 2.
  mpScreen->getSlot(1).show(true, false, 1, true);
  s.show(false, false, 1, true);
  EXPECT_EQ(sequence(s), 2);
  EXPECT_EQ(sequence(mpScreen->getSlot(1)), 1000001);
  ASSERT_TRUE(runUntil(s, Slot::PART_IDLE));
  EXPECT_TRUE(picture(s)->isVisible());
  // The default header has player 0, whose band runs from 0 to 82.
  EXPECT_EQ(picture(s)->getTextureRect().v[3], 82.0f);

  // The base instance shows as an opening leaves it.
  mpScreen->getInstance(u32(uSaveLoadGUI::INST_BASE))->setVisible(true);
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  tap(400, 200);  // slot 0 spans 80-880 by 120-270
  EXPECT_EQ(mpScreen->getDecidedRow(), 0);
  ASSERT_TRUE(runUntil(s, Slot::PART_INACTIVE));

  Tab& tab = mpScreen->getTab(uSaveLoadGUI::TAB_TITLE);
  // The decided slot moved the screen out of its wait state, so it is set again or the tab's tap
  // would be ignored.
  mpScreen->setState(uSaveLoadGUI::STATE_WAIT);
  tab.setLabel(0, true);
  ASSERT_TRUE(runUntil(tab, Tab::PART_IDLE));
  EXPECT_EQ(sequence(tab), 1000034);
  tap(230, 550);  // the title tab spans 200-320 by 520-580
  ASSERT_TRUE(runUntil(tab, Tab::PART_IDLE));
  EXPECT_EQ(mpScreen->getDecidedTab(), 1);

  uSaveLoadGUI::cInfo& info = mpScreen->getInfo();
  ASSERT_NE(info.getInstance(), nullptr);
  info.setMode(2, true);
  EXPECT_TRUE(runUntil(info, uSaveLoadGUI::cBase::PART_INACTIVE));
}

}  // namespace
