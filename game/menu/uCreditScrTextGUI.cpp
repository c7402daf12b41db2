/*
 * Fills a scrolling credit layout with texts from three message files and plays it up to its end
 * sequence. The constant tables pair layout objects with message numbers; setup requests the
 * files, lookUpSlots resolves the tables for the GUI language into mTargets, and fillTexts writes
 * through that list. The panel stays hidden and stopped until start begins the scroll, and
 * onFlowChanged sets mEnded when the end sequence comes. The files must be requested before the
 * texts are filled, and setup must come before start.
 */
#include "game/menu/uCreditScrTextGUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/sResource.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppGUI.h"

KX_DEFINE_DTI(uCreditScrTextGUI, uAppGUI, 0);

namespace {

using G = uCreditScrTextGUI;
using Slot = G::Slot;

constexpr G::File S = G::FILE_TEXT, J = G::FILE_JOB, N = G::FILE_NAME;
// These helpers differ only in the kind, which decides how lookUpSlots reaches the text. With d,
// a, b and c the first number is a container whose child takes the text; with o it is the text
// object itself.
constexpr Slot d(u16 c, G::File f, s32 n) { return {c, G::KIND_LINE, f, n}; }
constexpr Slot a(u16 c, G::File f, s32 n) { return {c, G::KIND_CAPTION, f, n}; }
constexpr Slot b(u16 c, G::File f, s32 n) { return {c, G::KIND_PAIR_FIRST, f, n}; }
constexpr Slot c(u16 c, G::File f, s32 n) { return {c, G::KIND_PAIR_SECOND, f, n}; }
constexpr Slot o(u16 c, G::File f, s32 n) { return {c, G::KIND_OBJECT, f, n}; }

constexpr Slot k58[] = {d(13, S, 91),  d(14, S, 93),  a(15, S, 94),  b(16, S, 95),  c(16, S, 96),  d(17, S, 97),
                        b(18, S, 98),  c(18, S, 99),  d(19, S, 100), b(20, S, 101), c(20, S, 102), d(21, S, 103),
                        a(22, S, 104), d(23, S, 105), a(24, S, 106), d(25, S, 107), a(26, S, 108), d(28, S, 109),
                        a(29, S, 110), d(36, S, 111), b(37, S, 112), c(37, S, 113), d(39, S, 114), b(40, S, 115),
                        c(40, S, 116), d(42, S, 117), d(46, S, 119), a(47, S, 120), a(48, S, 121)};
// A b and c pair puts two messages in one container: 46 takes names 4 and 5, through two different
// children.
constexpr Slot k52[] = {d(59, S, 122), d(37, J, 1), a(39, N, 1), d(41, J, 2),  a(42, N, 2),  d(44, J, 3),
                        a(45, N, 3),   b(46, N, 4), c(46, N, 5), d(48, J, 4),  a(54, N, 6),  d(61, J, 5),
                        a(49, N, 7),   d(52, J, 6), a(53, N, 8), d(62, J, 7),  b(63, N, 9),  c(63, N, 10)};
constexpr Slot k53[] = {d(37, J, 8),  a(39, N, 11), d(41, J, 9),  a(42, N, 12), b(60, N, 13), c(60, N, 14),
                        d(65, J, 10), a(66, N, 15), d(67, J, 11), b(68, N, 16), c(68, N, 17), b(74, N, 18),
                        c(74, N, 19), d(44, J, 12), a(46, N, 20), d(69, J, 13), b(61, N, 21), c(61, N, 22),
                        b(75, N, 23), c(75, N, 24), d(48, J, 14), a(49, N, 25), d(70, J, 15), b(62, N, 26),
                        c(62, N, 27), d(52, J, 16), a(53, N, 28), d(71, J, 17), b(63, N, 29), c(63, N, 30),
                        d(55, J, 18), a(56, N, 31), d(72, J, 19), b(73, N, 32), c(73, N, 33), d(58, J, 20),
                        a(59, N, 34)};
// Job messages 23 and 27 stand twice, in containers 44 and 72 and in 52 and 68, so a change to
// either text shows in both places.
constexpr Slot k54[] = {d(37, J, 21), a(39, N, 35), d(41, J, 22), b(42, N, 36), c(42, N, 37), d(44, J, 23),
                        a(45, N, 38), d(70, J, 24), a(71, N, 39), d(72, J, 23), a(73, N, 40), d(74, J, 25),
                        a(75, N, 41), d(48, J, 26), a(49, N, 42), d(52, J, 27), a(53, N, 43), d(65, J, 28),
                        b(66, N, 44), c(66, N, 45), d(68, J, 27), a(69, N, 46)};
constexpr Slot k29[] = {d(30, S, 0), o(10, S, 1), o(3, S, 2), o(4, S, 3), o(31, S, 4)};
constexpr Slot k30[] = {d(18, S, 5), o(22, S, 6), o(20, S, 7), o(21, S, 8)};
constexpr Slot k31[] = {d(37, S, 9), b(39, S, 10), c(39, S, 11)};
constexpr Slot k32[] = {d(57, S, 12), d(61, S, 13), a(63, S, 14), d(65, S, 15), b(67, S, 16), c(67, S, 17)};
constexpr Slot k33[] = {d(57, S, 18), b(66, S, 19), c(66, S, 20), d(61, S, 21), b(63, S, 22), c(63, S, 23)};
constexpr Slot k34[] = {d(61, S, 24), b(63, S, 25), c(63, S, 26)};
constexpr Slot k35[] = {d(61, S, 27), a(63, S, 28), o(75, S, 29), o(66, S, 30), o(71, S, 31), o(74, S, 32)};
constexpr Slot k36[] = {b(15, S, 34), c(15, S, 35), d(11, S, 33)};
constexpr Slot k37[] = {d(13, S, 36), b(17, S, 37), c(17, S, 38)};
constexpr Slot k63[] = {d(13, S, 74), d(18, S, 75), b(17, S, 76), c(17, S, 77), d(20, S, 78), b(21, S, 79),
                        c(21, S, 80), d(23, S, 81), b(24, S, 82), c(24, S, 83), d(26, S, 84), b(27, S, 85),
                        c(27, S, 86), d(30, S, 87), d(32, S, 88), b(33, S, 89), c(33, S, 90)};
constexpr Slot k38[] = {d(13, S, 39), a(15, S, 40), d(4, S, 41),  b(10, S, 42), c(10, S, 43),
                        d(17, S, 44), a(19, S, 45), d(21, S, 46), b(23, S, 47), c(23, S, 48)};
constexpr Slot k39[] = {d(11, S, 49), b(15, S, 50), c(15, S, 51)};
constexpr Slot k40[] = {d(23, S, 52), b(56, S, 53), c(56, S, 54), d(29, S, 55), b(57, S, 56), c(57, S, 57),
                        d(36, S, 58), b(58, S, 59), c(58, S, 60), d(43, S, 61), b(59, S, 62), c(59, S, 63),
                        d(50, S, 64), b(60, S, 65), c(60, S, 66), d(63, S, 67), b(65, S, 68), c(65, S, 69)};
// Two blocks share this table, instance 41 for language 0 and instance 64 for the others, so both
// must keep the object ids 37, 4 and 3.
constexpr Slot k41[] = {d(37, S, 70), o(4, S, 71), o(3, S, 72)};
constexpr Slot k42[] = {d(5, S, 73)};

template <size_t M>
constexpr G::Block block(s32 instance, const Slot (&slots)[M], G::Only lookUp = G::ONLY_NONE,
                         G::Only write = G::ONLY_NONE) {
  // The block points at the slot array and does not copy it, so the array must outlive it. M is
  // deduced, which keeps slotNum equal to the table's length.
  return {instance, lookUp, write, slots, u32(M)};
}

// In the order the texts are written.
constexpr G::Block kBlocks[] = {
    block(58, k58), block(52, k52), block(53, k53), block(54, k54), block(29, k29), block(30, k30),
    block(31, k31), block(32, k32), block(33, k33),
    block(34, k34, G::ONLY_NONE, G::ONLY_OTHER),
    block(35, k35), block(36, k36),
    block(37, k37, G::ONLY_NONE, G::ONLY_JPN),
    block(63, k63, G::ONLY_NONE, G::ONLY_OTHER),
    block(38, k38), block(39, k39), block(40, k40),
    block(41, k41, G::ONLY_JPN, G::ONLY_JPN),
    block(64, k41, G::ONLY_OTHER, G::ONLY_OTHER),
    block(42, k42),
};

u32 guiLanguage() {
  // Without an sGUI the language is 0, which isFor takes as Japanese.
  const sGUI* gui = sGUI::get();
  return gui ? gui->getLanguageId(0) : 0;
}

bool isFor(G::Only only, u32 language) {
  // ONLY_OTHER covers every language but 0: for language 2 both sides are false, so the block is
  // taken, while ONLY_JPN gives true against false and is left out.
  return only == G::ONLY_NONE || (only == G::ONLY_JPN) == (language == 0);
}

}  // namespace

// The index is a File value, both in setup and in fillTexts, so the order here must follow that
// enum.
const char* const uCreditScrTextGUI::MESSAGE_PATH[FILE_NUM] = {
    "msg\\iOS_CreditScrText_jpn",
    "msg\\iOS_CreditJob_jpn",
    "msg\\iOS_CreditName_jpn",
};

const uCreditScrTextGUI::Block* uCreditScrTextGUI::getBlocks(u32* count) {
  if (count) *count = u32(sizeof kBlocks / sizeof kBlocks[0]);
  return kBlocks;
}

s32 uCreditScrTextGUI::getChildId(Kind kind, u32 language) {
  // Languages other than 0 and 1 have no children in this layout.
  static constexpr s32 kIds[][2] = {{-1, -1}, {2, 3}, {7, 8}, {4, 5}, {3, 6}};
  // This test also keeps the index inside the five by two table. Object slots need no child, since
  // their id already names the text.
  if (language > 1 || kind == KIND_OBJECT || kind > KIND_PAIR_SECOND) return -1;
  return kIds[kind][language];
}

uCreditScrTextGUI::uCreditScrTextGUI() : uAppGUI(LAYOUT_PATH) { setShown(false); }

uCreditScrTextGUI::~uCreditScrTextGUI() { releaseMessages(); }

void uCreditScrTextGUI::releaseMessages() {
  for (rGUIMessage*& m : mpMessage) releaseMessage(m);
}

void uCreditScrTextGUI::setup() {
  uAppGUI::setup();
  mpInstScroll = kxCast<cGUIInstNull>(getInstance(u32(SCROLL_INSTANCE)));
  if (!mpInstScroll)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", cGUIInstNull::DTI.getName(),
                      SCROLL_INSTANCE);
  // Lets go of files held from an earlier setup before the pointers are overwritten.
  releaseMessages();
  for (u32 f = 0; f < FILE_NUM; ++f) mpMessage[f] = requestMessage(MESSAGE_PATH[f]);
  if (guiLanguage() == 0)
    if (sAppGUI* app = sAppGUI::get()) app->loadFont(FONT_SLOT, FONT_PATH);
  lookUpSlots();
  fillTexts();
  if (mpInstScroll) mpInstScroll->setDrawPass(DRAW_PASS);
  setPlay(false);
  setPriority(PRIORITY);
  mRno = 1;
}

void uCreditScrTextGUI::lookUpSlots() {
  const u32 language = guiLanguage();
  // The list is rebuilt whole, so a second setup does not add the slots twice.
  mTargets.clear();
  for (const Block& blk : kBlocks) {
    if (!isFor(blk.lookUp, language)) continue;
    cGUIInstance* instance = getInstance(u32(blk.instance));
    // Looking up and writing are decided apart: in language 0 block 34 is looked up but gives no
    // target, so fillTexts leaves its objects as they are.
    const bool write = isFor(blk.write, language);
    for (u32 i = 0; i < blk.slotNum; ++i) {
      const Slot& s = blk.slots[i];
      cGUIObjMessage* text = nullptr;
      if (s.kind == KIND_OBJECT) {
        text = getObject<cGUIObjMessage>(instance, s.object);
      } else {
        // A pair's two slots name the same container; it is looked up for each.
        cGUIObject* container = getObject<cGUIObject>(instance, s.object);
        const s32 child = getChildId(s.kind, language);
        if (container && child >= 0) text = getChildObj<cGUIObjMessage>(container, child);
      }
      // A null text is pushed too, and fillTexts passes over it. In language 2 this happens for
      // the container slots, as getChildId answers -1, while object slots can still be filled.
      if (write) mTargets.push_back({text, s.file, s.message});
    }
  }
}

void uCreditScrTextGUI::fillTexts() {
  for (const Target& t : mTargets) {
    if (!t.text) continue;
    const rGUIMessage* file = t.file < FILE_NUM ? mpMessage[t.file] : nullptr;
    // getMessage answers the empty text for a number past the file.
    const char* text = file ? file->getMessage(t.message) : "";
    const u32 length = u32(std::strlen(text));
    if (length)
      t.text->setMessage(text, length);
    else
      t.text->clearMessage();
  }
}

bool uCreditScrTextGUI::start() {
  const nGUI::FlowInfo* scroll = getSequence(SEQ_SCROLL);
  // Fails before anything is changed, so the panel stays hidden and stopped.
  if (!scroll) return false;
  const u32 language = guiLanguage();
  // Set before the flow starts, so the scroll begins with its language in place. A layout without
  // the variable still scrolls.
  if (auto* v = getVarPointer<cGUIVarInt>(s32(VAR_LANGUAGE)))
    v->setValue(language == 0 ? LANGUAGE_VALUE_JPN : language == 1 ? LANGUAGE_VALUE_ENG : LANGUAGE_VALUE_OTHER, true);
  setPlay(true);
  setFlow(scroll, true);
  setShown(true);
  return true;
}

void uCreditScrTextGUI::onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) {
  uAppGUI::onFlowChanged(now, old);
  // The end is noticed only on the change to SEQ_END; the unit then stops moving, and a null now
  // is passed over.
  if (now && now->mId == SEQ_END) {
    setMove(false);
    mEnded = true;
  }
}

void uCreditScrTextGUI::kill() {
  // The slot is cleared whatever the language, though setup loads the font for language 0 only.
  if (sAppGUI* app = sAppGUI::get()) app->clearFont(FONT_SLOT);
  uAppGUI::kill();
}
