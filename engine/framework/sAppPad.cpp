/*
 * Translates the pad's button masks, merged with a few keyboard keys, into flags for each table
 * entry. After the base has refreshed the pad, update() runs each table's update() and then its
 * updateHoldTime(), which reads the flags just written. setup() has to link the tables to their
 * owner first; until then they see the keyboard alone.
 */
#include "engine/framework/sAppPad.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sKeyboard.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(sAppPad, sPad, 0);
KX_DEFINE_DTI_NAMED(sAppPad::cPad, "sAppPad::cPad", KxObject, 0);

namespace {
// Zero is handled apart because __builtin_clz(0) is undefined. For 0x5008 the highest set bit is
// 14, which gives 0x4000.
u32 highestBit(u32 m) { return m ? 1u << (31 - __builtin_clz(m)) : 0; }

// The window's keys that stand for the pad's first two entries, by their key
// codes (USB usage ids): Return, Space and the keypad's Enter advance and
// decide (entry 0); Escape and Backspace go back (entry 1).
struct KeyPadButton {
  u32 key, entry;
};
constexpr KeyPadButton kKeyPad[] = {{40, 0}, {44, 0}, {88, 0}, {41, 1}, {42, 1}};

u32 keyPadBits(const sKeyboard::KeySet& keys) {
  u32 bits = 0;
  for (const KeyPadButton& k : kKeyPad)
    if (keys.test(k.key)) bits |= highestBit(sAppPad::ENTRY_MASK[k.entry]);
  return bits;
}
}  // namespace

void sAppPad::cPad::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mEnable", this, &mEnable);
}

void sAppPad::cPad::update() {
  u32 on = 0, trg = 0, rep = 0;
  if (mEnable && mpOwner) {
    const Pad& p = mpOwner->getPad();
    on = p.On;
    trg = p.Trg;
    rep = p.Rep;
  }
  if (const sKeyboard* keys = mEnable ? sKeyboard::get() : nullptr) {
    on |= keyPadBits(keys->getOn());
    trg |= keyPadBits(keys->getTrg());
    rep |= keyPadBits(keys->getRep());
  }
  for (u32 e = 0; e < ENTRIES; ++e) {
    const u32 m = ENTRY_MASK[e];
    if (mEnable && (on & m)) {
      mOn[e] = 1;
      // With a mask of several bits, a second button can trigger the entry again while the first
      // is still held.
      mTrigger[e] = (trg & m) != 0;
      mRelease[e] = 0;
      // The entry's repeat follows the highest bit of its mask.
      if (mRepeat[e].held == 0) {
        mRepeat[e].held = highestBit(m);
        mRepeat[e].repeat = 1;
      } else {
        mRepeat[e].repeat = (rep & mRepeat[e].held) != 0;
      }
    } else {
      // Copies the old on flag before clearing it, so the release lasts one update. Disabling a
      // table takes this path too and releases what was held.
      mRelease[e] = mOn[e];
      mOn[e] = 0;
      mTrigger[e] = 0;
      mRepeat[e].held = 0;
      mRepeat[e].repeat = 0;
    }
  }
}

void sAppPad::cPad::updateHoldTime(f32 deltaTime) {
  if (!mEnable) return;
  // The release frame still counts, so its reader sees the full time. With a delta of 1, a press,
  // two held frames and the release give 0, 1, 2, 3, and the next frame gives 0.
  if (!mTrigger[14] && (mOn[14] || mRelease[14]))
    mHoldTime += deltaTime;
  else
    mHoldTime = 0.0f;
}

sAppPad::sAppPad() {}

void sAppPad::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("mPad", this, &mTable[0], TABLES);
  sPad::registerProperties(list);
}

void sAppPad::setup() {
  for (cPad& t : mTable) t.mpOwner = this;
  mSysRepeadNxDefault = 80;
  setPadRepeat(0, mSysRepeadStDefault, 80);
}

void sAppPad::update() {
  sPad::update();
  const sMain* main = sMain::get();
  const f32 delta = main ? main->getDeltaTime() : 1.0f;
  for (cPad& t : mTable) {
    t.update();
    t.updateHoldTime(delta);
  }
}
