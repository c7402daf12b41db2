// The scrolling credits end to end in the real main system, headless, over
// the bundle's credits layout and message files: made through the unit hub
// as the options screen makes them, set up, started, played through the
// layout's scroll to its end sequence, and deleted again.
#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/gui/rGUI.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uCreditScrTextGUI.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using kxtest::ScenarioHarness;
using G = uCreditScrTextGUI;

const std::string kLayout = "UI/4_menu/45_credit/credit_scr_text.gui";
const char* const kMessages[] = {"msg/iOS_CreditScrText", "msg/iOS_CreditJob", "msg/iOS_CreditName"};
// Upper bound for the waits on the end of the scroll. runUntil gives back the number of frames it
// ran, so the tests take a result below 300 as "ended in time" and 300 itself as a failure.
constexpr u32 kFrames = 300;

// The prints of the game thread, kept while a test runs.
std::mutex gPrintLock;
// Guarded by gPrintLock: the print hook appends to it while printed() searches it from the test
// body.
std::vector<std::string> gPrints;
// The hook copies the text into a string of its own, so the caller's buffer need not outlive the
// call. The int argument is ignored.
void keepPrint(int, const char* text) {
  std::lock_guard<std::mutex> lock(gPrintLock);
  gPrints.emplace_back(text);
}

// The characters a message object has laid out.
std::string textOf(const cGUIObjMessage* text) {
  // A missing object reads differently from an empty one, so an expectation of "" also proves that
  // the object exists.
  if (!text) return "<no object>";
  std::string out;
  // Elements of other kinds and characters without a glyph are skipped, so a character the font
  // lacks would be absent from the result. Codes are cut to one char, which is enough for the
  // plain ASCII texts compared here.
  for (const nGUI::MessageElement* e = text->getChain(); e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) out += char(e->payload.glyph.glyph->mCode);
  return out;
}

class CreditsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns before the hook is set and keeps the test body from running. TearDown still
    // runs then, and clearing an unset hook does no harm.
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    {
      // The list is emptied before the hook goes in, so no print of an earlier test can satisfy
      // printed() and none of this test's is lost.
      std::lock_guard<std::mutex> lock(gPrintLock);
      gPrints.clear();
    }
    nativeSetDebugOutput(keepPrint);
  }
  // The harness is a member and is destroyed after this, so prints of its shutdown are no longer
  // kept.
  void TearDown() override { nativeSetDebugOutput(nullptr); }

  // The bundle's files, the message files under the language's names.
  void addFiles(const std::string& lang, bool layout = true) {
    // With layout false the caller supplies its own file under kLayout beforehand, and this must
    // not put the bundle's in its place.
    if (layout) {
      ASSERT_TRUE(h.addBundleFiles({kLayout}));
    }
    for (const char* m : kMessages) {
      // The source is the English file whatever the language: for "jpn", msg/iOS_CreditJob_eng.gmd
      // is written as msg/iOS_CreditJob_jpn.gmd. Both languages therefore show the same "Credit
      // text N" strings, and what differs is the slots they land in.
      const std::string bytes = bundleFile(std::string(m) + "_eng.gmd");
      ASSERT_FALSE(bytes.empty()) << m;
      writeNative(std::string(m) + "_" + lang + ".gmd", bytes);
    }
  }
  static std::string bundleFile(const std::string& relative) {
    return KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + relative);
  }
  void writeNative(const std::string& relative, const std::string& bytes) {
    ASSERT_TRUE(h.writeUserFile("nativeIOS/" + relative, bytes)) << relative;
  }
  void startWith(const std::string& lang) {
    ScenarioHarness::Options options;
    options.lang = lang;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    // The helpers below go through this pointer, so none of them may be called before startWith
    // has succeeded.
    main = h.getMain();
  }
  // Made through the hub; ready after its first update.
  void create() {
    h.onGame([&] { main->getUnit()->createCreditScrTextGUI(); });
    // The pointer is tested before isReady because the wait may look before the hub has an object
    // to give.
    ASSERT_LT(h.runUntil([&] { return credits() && credits()->isReady(); }, 4), 4u);
  }
  // Fetched from the hub at each use and not stored, so the fixture holds no pointer that could
  // outlast the deletion.
  G* credits() const { return main->getUnit()->getCreditScrTextGUI().get(); }
  // Without a flow the result is a value that matches neither scroll flow, 3 or 4, so the
  // comparison fails instead of reading through null.
  u32 flowId() const {
    const nGUI::FlowInfo* f = credits()->getFlow();
    return f ? f->mId : 0xFFFFFFFFu;
  }
  // The language's text of a container in a block, or of an object placed in it.
  cGUIObjMessage* slot(s32 block, u16 object, G::Kind kind, u32 language) const {
    cGUIInstance* instance = credits()->getInstance(u32(block));
    // For this kind the id names the message object itself and the language plays no part.
    if (kind == G::KIND_OBJECT) return uAppGUI::getObject<cGUIObjMessage>(instance, object);
    cGUIObject* container = uAppGUI::getObject<cGUIObject>(instance, object);
    const s32 child = G::getChildId(kind, language);
    // For the other kinds the id names a container, and the kind and language pick the child in
    // it. A negative child id means there is none, and the null result turns into "<no object>" in
    // textOf.
    return container && child >= 0 ? uAppGUI::getChildObj<cGUIObjMessage>(container, child) : nullptr;
  }
  std::string slotText(s32 block, u16 object, G::Kind kind, u32 language) {
    // The characters are copied out inside the game call, so the assertions compare a plain string
    // and not the live element chain.
    return h.onGameValue([&] { return textOf(slot(block, object, kind, language)); });
  }
  bool printed(const std::string& part) const {
    std::lock_guard<std::mutex> lock(gPrintLock);
    for (const std::string& p : gPrints)
      if (p.find(part) != std::string::npos) return true;
    return false;
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(CreditsRoad, TheCreditsScrollToTheirEndSequenceAndStop) {
  addFiles("eng");
  startWith("eng");
  create();
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isShown(); })) << "hidden until started";
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isPlay(); }));
  EXPECT_EQ(h.onGameValue([&] { return credits()->getPriority(); }), G::PRIORITY);
  // The 99 stands for an absent scroll instance, so a null pointer is reported as a mismatch and
  // not dereferenced.
  EXPECT_EQ(h.onGameValue([&] { return credits()->mpInstScroll ? credits()->mpInstScroll->getDrawPass() : 99u; }),
            G::DRAW_PASS);

  // No frame runs between this call and the next two checks: start itself must show the GUI and
  // set the language variable.
  ASSERT_TRUE(h.onGameValue([&] { return credits()->start(); }));
  EXPECT_TRUE(h.onGameValue([&] { return credits()->isShown(); }));
  EXPECT_EQ(h.onGameValue([&] { return credits()->getVariable(G::VAR_LANGUAGE)->getInt(); }),
            G::LANGUAGE_VALUE_ENG);
  // The layout's choice by variable 1 passes through other sequences first.
  h.frames(10);
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isEnded(); }));
  EXPECT_EQ(h.onGameValue([&] { return flowId(); }), 4u) << "the other languages' scroll";
  const f32 y = h.onGameValue([&] { return credits()->mpInstScroll->getPositionY(); });
  EXPECT_LT(y, 0.0f) << "the root scrolls up";

  const u32 frames = h.runUntil([&] { return credits()->isEnded(); }, kFrames);
  ASSERT_LT(frames, kFrames);
  EXPECT_EQ(h.onGameValue([&] { return flowId(); }), G::SEQ_END);
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isMove(); })) << "Move cleared at the end";
  // It stays on its last frame until its owner deletes it.
  const f32 last = h.onGameValue([&] { return credits()->getSequenceFrame(); });
  h.frames(5);
  // Exact equality of floats is right here, since a stopped sequence must not advance at all.
  EXPECT_EQ(h.onGameValue([&] { return credits()->getSequenceFrame(); }), last);
  EXPECT_TRUE(h.onGameValue([&] { return credits()->isEnded(); }));

  h.onGame([&] { main->getUnit()->deleteCreditScrTextGUI(); });
  h.frames(2);
  EXPECT_FALSE(h.onGameValue([&] { return main->getUnit()->isExistSlot(sAppUnit::SLOT_CreditScrTextGUI); }));
}

class CreditsLanguageRoad : public CreditsRoad, public ::testing::WithParamInterface<const char*> {};

TEST_P(CreditsLanguageRoad, TheLanguageFillsItsOwnChildrenAndBlocks) {
  struct Case {
    s32 block;
    u16 object;
    G::Kind kind;
    // An empty string means the child is there but holds no text. Text 70 shows the split by
    // language: English has it in block 64, container 37, and Japanese in block 41, container 37.
    std::string eng, jpn;  // the text the language's child shows
  };
  const Case cases[] = {
      {58, 13, G::KIND_LINE, "Credit text 91", "Credit text 91"},
      {58, 15, G::KIND_CAPTION, "Credit text 94", "Credit text 94"},
      {58, 16, G::KIND_PAIR_FIRST, "Credit text 95", "Credit text 95"},
      {58, 16, G::KIND_PAIR_SECOND, "Credit text 96", "Credit text 96"},
      {29, 10, G::KIND_OBJECT, "Credit text 1", "Credit text 1"},
      {29, 31, G::KIND_OBJECT, "Credit text 4", "Credit text 4"},
      {42, 5, G::KIND_LINE, "Credit text 73", "Credit text 73"},
      // Written only for the other languages.
      {34, 61, G::KIND_LINE, "Credit text 24", ""},
      {34, 63, G::KIND_PAIR_SECOND, "Credit text 26", ""},
      {63, 13, G::KIND_LINE, "Credit text 74", ""},
      {63, 17, G::KIND_PAIR_FIRST, "Credit text 76", ""},
      {64, 37, G::KIND_LINE, "Credit text 70", ""},
      {64, 4, G::KIND_OBJECT, "Credit text 71", ""},
      // Japanese only.
      {37, 13, G::KIND_LINE, "", "Credit text 36"},
      {37, 17, G::KIND_PAIR_SECOND, "", "Credit text 38"},
      {41, 37, G::KIND_LINE, "", "Credit text 70"},
      {41, 3, G::KIND_OBJECT, "", "Credit text 72"},
  };
  const std::string lang = GetParam();
  {
    addFiles(lang);
    if (lang == "jpn") {
      // The credit font from the bundle's font under its name.
      writeNative("UI/0_system/00_font/font_credit00_jpn.gfd", bundleFile("gui/font/kw2font.gfd"));
      for (const char* page : {"gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"})
        writeNative(page, bundleFile(page));
    }
    startWith(lang);
    create();
    // The index getChildId takes: 0 for Japanese, 1 for English, so 1 - language below is the
    // other one.
    const u32 language = lang == "jpn" ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.block) + ":" + std::to_string(c.object) + " kind " + std::to_string(c.kind));
      // Checked before start, so creation alone must have filled the texts.
      EXPECT_EQ(slotText(c.block, c.object, c.kind, language), language ? c.eng : c.jpn);
      // The other language's child stays empty.
      if (c.kind != G::KIND_OBJECT) {
        // KIND_OBJECT is left out because slot ignores the language for it: 29:10 would give the
        // same object again, with "Credit text 1" in it and not "".
        EXPECT_EQ(slotText(c.block, c.object, c.kind, 1 - language), "");
      }
    }
    const bool font = h.onGameValue([&] { return main->getGUI()->getFontSlot(G::FONT_SLOT) != nullptr; });
    EXPECT_EQ(font, language == 0) << "the credit font only for Japanese";

    ASSERT_TRUE(h.onGameValue([&] { return credits()->start(); }));
    EXPECT_EQ(h.onGameValue([&] { return credits()->getVariable(G::VAR_LANGUAGE)->getInt(); }),
              language ? G::LANGUAGE_VALUE_ENG : G::LANGUAGE_VALUE_JPN);
    h.frames(4);
    EXPECT_EQ(h.onGameValue([&] { return flowId(); }), language ? 4u : 3u) << "the language's scroll";
    ASSERT_LT(h.runUntil([&] { return credits()->isEnded(); }, kFrames), kFrames);

    // Its kill empties the font slot.
    h.onGame([&] { main->getUnit()->deleteCreditScrTextGUI(); });
    h.frames(2);
    // This tells something for Japanese alone; in English the slot was already empty before the
    // deletion.
    EXPECT_FALSE(h.onGameValue([&] { return main->getGUI()->getFontSlot(G::FONT_SLOT) != nullptr; }));
  }
}

// GoogleTest numbers the instances by position, so the suffix /0 is the English run and /1 the
// Japanese one.
INSTANTIATE_TEST_SUITE_P(Languages, CreditsLanguageRoad, ::testing::Values("eng", "jpn"));

TEST_F(CreditsRoad, ALayoutWithoutTheScrollSequenceDoesNotStart) {
  // The layout has the scroll instance and the language variable but just flows 5 and 2, so the
  // sequence to scroll is what start fails to find.
  KxGuiBuilder b;
  b.instance(G::SCROLL_INSTANCE, "scroll", "cGUIInstNull");
  b.variable(G::VAR_LANGUAGE, "language", "cGUIVarInt", 0, 0, 20);
  b.flow(5, "idle", nGUI::FLOW_SEQUENCE, 0);
  b.flowSequence().endKind = 2;
  b.flow(2, "end", nGUI::FLOW_SEQUENCE, 1);
  b.flowSequence().endKind = 2;
  writeNative(kLayout, b.build());
  addFiles("eng", false);
  startWith("eng");
  create();
  EXPECT_FALSE(h.onGameValue([&] { return credits()->start(); }));
  // A few frames pass so that a start put off to a later update would show up too.
  h.frames(3);
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isShown(); }));
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isPlay(); }));
  EXPECT_EQ(h.onGameValue([&] { return credits()->getVariable(G::VAR_LANGUAGE)->getInt(); }), 0)
      << "nothing of the start done";
  // Not having started must not count as having ended, or an owner waiting for the end would take
  // the refusal for a finished scroll.
  EXPECT_FALSE(h.onGameValue([&] { return credits()->isEnded(); }));
}

TEST_F(CreditsRoad, MissingBlocksAndMessagesLeaveTheirSlotsEmpty) {
  // A text file that ends before the numbers the later blocks use.
  KxGmdBuilder s;
  s.setName("iOS_CreditScrText");
  // Numbers 0 to 49 exist. Slot 29:10 uses number 1 and gets "Short 1", while the slots that show
  // texts 91, 74, 70 and 73 with the bundle's file are past the end.
  for (u32 i = 0; i < 50; ++i) s.add("Short " + std::to_string(i));
  addFiles("eng");
  // Must follow addFiles, which writes the bundle's file to this same path; the later write is the
  // one that stays.
  writeNative("msg/iOS_CreditScrText_eng.gmd", s.build());
  startWith("eng");
  create();
  // Block 52 is not in the layout, nor containers 14 and 17 of block 58.
  EXPECT_TRUE(printed("Instance is null.\ncGUIObject:id=59")) << "block 52's first slot";
  EXPECT_TRUE(printed("cGUIObject is null.\nid=14"));
  EXPECT_EQ(slotText(29, 10, G::KIND_OBJECT, 1), "Short 1");
  // The first entry spells out the tuple type, with u16 for the object id, and the braced entries
  // after it convert to that type.
  for (const auto& [block, object, kind] : {std::tuple{58, u16(13), G::KIND_LINE}, {63, 13, G::KIND_LINE},
                                              {64, 37, G::KIND_LINE}, {42, 5, G::KIND_LINE}})
    EXPECT_EQ(slotText(block, object, kind, 1), "") << block << ":" << object << " past the file";

  // A text written before is emptied, not kept, when its number is past the file.
  h.onGame([&] {
    // Used without a null check: container 13 of block 58 is in the layout, as the empty text read
    // from it just above shows.
    cGUIObjMessage* line = slot(58, 13, G::KIND_LINE, 1);
    line->setMessage("stale", 5);
    // Run in the same game call as the stale write, so no frame comes between and the refill alone
    // must clear the text.
    credits()->fillTexts();
  });
  EXPECT_EQ(slotText(58, 13, G::KIND_LINE, 1), "");
  EXPECT_EQ(slotText(29, 10, G::KIND_OBJECT, 1), "Short 1");
  ASSERT_TRUE(h.onGameValue([&] { return credits()->start(); }));
  // Unfilled slots and absent blocks must not keep the scroll from reaching its end.
  EXPECT_LT(h.runUntil([&] { return credits()->isEnded(); }, kFrames), kFrames);
}

}  // namespace
