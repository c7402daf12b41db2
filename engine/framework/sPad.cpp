/*
 * Reads the touch pad once a frame and turns it into button, edge and repeat masks. Construction
 * resets the single pad record to the virtual kind and computes a layout for each orientation.
 * Each update first measures the elapsed time, then collects raw bits, merges stick and pad
 * directions and passes the result to the mask step, whose repeat counters need that elapsed time.
 * Last, it hands the view the layout that fits the device orientation. All steps share the one pad
 * record.
 */
#include "engine/framework/sPad.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sPad, cSystem, 0);
KX_DEFINE_DTI_NAMED(sPad::Pad, "sPad::Pad", KxObject, 0);

std::atomic<sPad*> sPad::spInstance{nullptr};

namespace {

// Stick deflection in fixed point with 15 fraction bits, truncated toward
// zero and saturating at the 32-bit limits.
s32 toStickUnits(f32 v) {
  // Deflection 0.5 becomes 16384, just past the default dead zone of 16383. NaN gives 0, and the
  // limits are tested before the cast because an out-of-range conversion is undefined.
  const f64 p = f64(v) * 32768.0;
  if (!(p == p)) return 0;
  if (p >= 2147483647.0) return 0x7fffffff;
  if (p <= -2147483648.0) return s32(0x80000000u);
  return s32(p);
}

bool isTablet(s32 deviceType) { return deviceType == 3 || deviceType == 4 || deviceType == 7; }

}  // namespace

// ---- pad record ----

void sPad::Pad::setRepeatStart(u16 start) {
  // The interval must be read before mRepeatStart changes, since it is derived from both stored
  // values. With start 240 and restart 216 it is 24; a new start of 100 then stores restart 76.
  const u16 interval = getRepeatTime();
  mRepeatStart = start;
  mRepeatRestart = interval < start ? u16(start - interval) : start;
}

// An interval not shorter than the start delay stores the delay itself as the restart point. The
// interval then reads back as 0 and a held button repeats on every update.
void sPad::Pad::setRepeatTime(u16 interval) {
  mRepeatRestart = interval < mRepeatStart ? u16(mRepeatStart - interval) : mRepeatStart;
}

// Works on the system's pad through the singleton and does nothing when no system exists. A
// negative Pad_no turns into a huge unsigned number, which resetPad refuses.
void sPad::Pad::detect() {
  if (sPad* s = sPad::get()) s->resetPad(u32(s32(Pad_no)), 8);
}

void sPad::Pad::registerProperties(KxPropertyList* list) {
  constexpr u16 hidden = KX_PROP_NO_TABLE, notSaved = KX_PROP_NO_SAVE, tool = KX_PROP_TOOL_0008;
  list->addEvent("detect", this, &Pad::detect, notSaved | tool);
  list->addField<KX_PROP_U8>("Be_flag", this, &Be_flag, notSaved);
  list->addField<KX_PROP_U8>("Rno", this, &Rno, hidden | notSaved);
  list->addField<KX_PROP_S8>("Pad_no", this, &Pad_no, hidden | notSaved);
  list->addField<KX_PROP_U8>("Kind", this, &Kind, hidden | notSaved);
  list->addField<KX_PROP_U32>("Socket_no", this, &Socket_no, hidden | notSaved);
  list->addField<KX_PROP_U32>("Ability", this, &Ability, hidden | notSaved);
  list->addField<KX_PROP_U32>("Input_attr", this, &Input_attr, hidden | notSaved);
  list->addField<KX_PROP_S16>("Analog_free", this, &Analog_free);
  list->addField<KX_PROP_S16>("Analog_cross_free", this, &Analog_cross_free);
  list->addField<KX_PROP_U8>("Trigger_free", this, &Trigger_free);
  list->addField<KX_PROP_S8>("Press_free", this, &Press_free);
  // Names and fields are paired by index, so both arrays must keep the same order.
  const char* const masks[6] = {"On", "Old", "Trg", "Rel", "Chg", "Rep"};
  u32* const maskFields[6] = {&On, &Old, &Trg, &Rel, &Chg, &Rep};
  for (int i = 0; i < 6; ++i) list->addField<KX_PROP_U32>(masks[i], this, maskFields[i], hidden | notSaved);
  list->addField<KX_PROP_S32>("Rx", this, &Rx, hidden | notSaved);
  list->addField<KX_PROP_S32>("Ry", this, &Ry, hidden | notSaved);
  list->addField<KX_PROP_U8>("Rz/RT", this, &Rz, hidden | notSaved);
  list->addField<KX_PROP_S32>("Lx", this, &Lx, hidden | notSaved);
  list->addField<KX_PROP_S32>("Ly", this, &Ly, hidden | notSaved);
  list->addField<KX_PROP_U8>("Lz/LT", this, &Lz, hidden | notSaved);
  // These go through accessors because the record stores a restart point, not the interval;
  // changing either value has to recompute it.
  list->addAccessor<KX_PROP_U16>("RepeatStartTime", this, &Pad::getRepeatStart, &Pad::setRepeatStart);
  list->addAccessor<KX_PROP_U16>("RepeatTime", this, &Pad::getRepeatTime, &Pad::setRepeatTime);
}

// Leaves mRawBits and the repeat counters alone; resetPad gets the counters cleared through
// setPadRepeat.
void sPad::Pad::clearInput() {
  On = Old = Trg = Rel = Chg = Rep = 0;
  Rx = Ry = Lx = Ly = 0;
  Rz = Lz = 0;
}

// ---- system ----

sPad::sPad() {
  spInstance.store(this, std::memory_order_release);
  resetPad(0, 8);
  setupVirtualPadLayout();
}

sPad::~sPad() {
  kxReleaseInstance(spInstance, this);
}

void sPad::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addField<KX_PROP_U32>("mDecideButton", this, &mDecideButton);
  list->addField<KX_PROP_U32>("mCancelButton", this, &mCancelButton);
  list->addField<KX_PROP_U32>("mSysRepeadStDefault", this, &mSysRepeadStDefault);
  list->addField<KX_PROP_U32>("mSysRepeadNxDefault", this, &mSysRepeadNxDefault);
  list->addArray<KX_PROP_CLASS>("mPad", this, &mPad, 1);
  list->addField<KX_PROP_BOOL>("mActive", this, &mActive, KX_PROP_NO_SAVE);
  // The layout of each orientation; a changed value reaches the view at the
  // next orientation change.
#define KX_VPAD_ENTRIES(P, Or)                                                                          \
  list->addAccessor<KX_PROP_BOOL>(P "DPad", this, &sPad::isVPadDEnable##Or, &sPad::setVPadDEnable##Or, n); \
  list->addAccessor<KX_PROP_S32>(P "DPadPosX", this, &sPad::getVPadDX##Or, &sPad::setVPadDX##Or, n);       \
  list->addAccessor<KX_PROP_S32>(P "DPadPosY", this, &sPad::getVPadDY##Or, &sPad::setVPadDY##Or, n);       \
  list->addAccessor<KX_PROP_S32>(P "DPadInR", this, &sPad::getVPadInnerR##Or, &sPad::setVPadInnerR##Or, n); \
  list->addAccessor<KX_PROP_S32>(P "DPadOutR", this, &sPad::getVPadOuterR##Or, &sPad::setVPadOuterR##Or, n); \
  KX_VPAD_BUTTON(P, Or, A)                                                                              \
  KX_VPAD_BUTTON(P, Or, B)                                                                              \
  KX_VPAD_BUTTON(P, Or, X)                                                                              \
  KX_VPAD_BUTTON(P, Or, Y)
// Defining this after the macro that uses it works because macros expand only where they are
// invoked, below. For "P" and A it yields names such as "PBtnAPosX", bound to
// getVPadButtonAXPortrait. Both macros expect list and n to be in scope.
#define KX_VPAD_BUTTON(P, Or, B)                                                                          \
  list->addAccessor<KX_PROP_BOOL>(P "Button" #B, this, &sPad::isVPad##B##Enable##Or,                      \
                                  &sPad::setVPad##B##Enable##Or, n);                                      \
  list->addAccessor<KX_PROP_S32>(P "Btn" #B "PosX", this, &sPad::getVPadButton##B##X##Or,                 \
                                 &sPad::setVPadButton##B##X##Or, n);                                      \
  list->addAccessor<KX_PROP_S32>(P "Btn" #B "PosY", this, &sPad::getVPadButton##B##Y##Or,                 \
                                 &sPad::setVPadButton##B##Y##Or, n);                                      \
  list->addAccessor<KX_PROP_S32>(P "Btn" #B "R", this, &sPad::getVPadButton##B##R##Or,                    \
                                 &sPad::setVPadButton##B##R##Or, n);
  constexpr u16 n = KX_PROP_NO_SAVE;
  KX_VPAD_ENTRIES("P", Portrait)
  KX_VPAD_ENTRIES("L", Landscape)
#undef KX_VPAD_BUTTON
#undef KX_VPAD_ENTRIES
}

bool sPad::resetPad(u32 padNo, u32 inputAttr) {
  if (padNo != 0) return false;
  Pad& p = mPad;
  if (p.Kind != 0) {
    p.Rno = 0;
    p.Kind = 0;
    p.clearInput();
  }
  p.Socket_no = 0;
  p.Be_flag = 1;
  p.Input_attr = inputAttr;
  p.Pad_no = 0;
  // A reset ends in kind 13 whatever the pad was before, so a kind 3 pad reads the virtual pad
  // afterwards.
  p.Kind = 13;
  p.clearInput();
  // Timing set on the record itself is lost here, as the system defaults replace it.
  setPadRepeat(0, mSysRepeadStDefault, mSysRepeadNxDefault);
  return true;
}

// The defaults 240 and 24 store restart 216: the first repeat comes after 240 ms, later ones need
// 24 ms more. An interval longer than the delay restarts at 0, so the full delay passes between
// repeats. Both values are cut to 16 bits.
void sPad::setPadRepeat(u32 pad, u32 start, u32 interval) {
  if (pad != 0) return;
  mPad.mRepeatStart = u16(start);
  mPad.mRepeatRestart = interval > start ? 0 : u16(start - interval);
  for (u16& c : mPad.mRepeatCounter) c = 0;
}

void sPad::setupVirtualPadLayout() {
  // Without a main system both sizes stay 0 and the layout collapses to the origin. The formulas
  // treat w and h as the upright size, so landscape uses h as its width and w as its height.
  s32 w = 0, h = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&w, &h);
  iOSVPadAttrib& p = mPortrait;
  iOSVPadAttrib& l = mLandscape;
  if (isTablet(native::getDeviceType())) {
    // Each division truncates on its own. For 768 by 1024: s = 96 + 24 = 120, r = 38, k = 38 + 24
    // = 62 and g = 76 + 24 = 100, which puts the portrait A button at 706, 962.
    const s32 s = w / 8 + w / 32, r = w / 20, k = w / 20 + w / 32, g = w / 10 + w / 32;
    p.dpad_x = s;
    p.dpad_y = h - s;
    l.dpad_x = s;
    l.dpad_y = w - s;
    p.dpad_in_r = l.dpad_in_r = w / 64;
    p.dpad_out_r = l.dpad_out_r = w / 8;
    p.btn_a_pos_x = w - k;
    p.btn_a_pos_y = h - k;
    l.btn_a_pos_x = h - k;
    l.btn_a_pos_y = w - k;
    // A is the bottom right corner in both orientations, B lies left of it and X above. Y copies
    // from B and X, so it has to come last.
    for (iOSVPadAttrib* b : {&p, &l}) {
      b->btn_b_pos_x = b->btn_a_pos_x - g;
      b->btn_b_pos_y = b->btn_a_pos_y;
      b->btn_x_pos_x = b->btn_a_pos_x;
      b->btn_x_pos_y = b->btn_a_pos_y - g;
      b->btn_y_pos_x = b->btn_b_pos_x;
      b->btn_y_pos_y = b->btn_x_pos_y;
      b->btn_a_r = b->btn_b_r = b->btn_x_r = b->btn_y_r = r;
    }
  } else {
    // For 320 by 480: t = 64 + 9 = 73, r = 32, c = 32 + 26 = 58 and g = 45 + 32 = 77. The portrait
    // ring is then centred at 160, 407.
    const s32 t = w / 5 + w / 35, r = w / 10, c = w / 10 + w / 12, g = w / 7 + w / 10;
    p.dpad_x = w / 2;
    p.dpad_y = h - t;
    l.dpad_x = t;
    l.dpad_y = w - t;
    p.dpad_in_r = l.dpad_in_r = w / 40;
    p.dpad_out_r = l.dpad_out_r = w / 5;
    // Upright, the buttons sit in a square at the top left.
    p.btn_a_pos_x = c;
    p.btn_a_pos_y = c;
    p.btn_b_pos_x = p.btn_a_pos_x;
    p.btn_b_pos_y = p.btn_a_pos_y + g;
    p.btn_x_pos_x = p.btn_a_pos_x + g;
    p.btn_x_pos_y = p.btn_a_pos_y;
    p.btn_y_pos_x = p.btn_x_pos_x;
    p.btn_y_pos_y = p.btn_b_pos_y;
    l.btn_a_pos_x = h - c;
    l.btn_a_pos_y = w - c;
    l.btn_b_pos_x = l.btn_a_pos_x - g;
    l.btn_b_pos_y = l.btn_a_pos_y;
    l.btn_x_pos_x = l.btn_a_pos_x;
    l.btn_x_pos_y = l.btn_a_pos_y - g;
    l.btn_y_pos_x = l.btn_b_pos_x;
    l.btn_y_pos_y = l.btn_x_pos_y;
    for (iOSVPadAttrib* b : {&p, &l}) b->btn_a_r = b->btn_b_r = b->btn_x_r = b->btn_y_r = r;
  }
  // Running the layout again switches every control back on and overwrites positions set through
  // the accessors.
  for (iOSVPadAttrib* b : {&p, &l})
    b->enable_dpad = b->enable_btn_a = b->enable_btn_b = b->enable_btn_x = b->enable_btn_y = true;
}

u32 sPad::resolveButtons(u32 raw) {
  u32 m = raw;
  if (raw & (PAD_UP | STICK_UP)) m |= DIR_UP;
  if (raw & (PAD_RIGHT | STICK_RIGHT)) m |= DIR_RIGHT;
  if (raw & (PAD_DOWN | STICK_DOWN)) m |= DIR_DOWN;
  if (raw & (PAD_LEFT | STICK_LEFT)) m |= DIR_LEFT;
  // When stick and pad disagree, the stick wins; with both pad bits down, up wins. STICK_DOWN with
  // PAD_UP, raw 0x40010, returns 0x40040010: only the DIR bit is dropped, the source bits stay.
  if ((m & DIR_UP) && (m & DIR_DOWN)) {
    if ((raw & STICK_DOWN) && (raw & PAD_UP))
      m &= ~u32(DIR_UP);
    else if ((raw & STICK_UP) && (raw & PAD_DOWN))
      m &= ~u32(DIR_DOWN);
    else if ((raw & PAD_UP) && (raw & PAD_DOWN))
      m &= ~u32(DIR_DOWN);
  }
  // The same rule sideways, with right winning when both pad bits are down.
  if ((m & DIR_RIGHT) && (m & DIR_LEFT)) {
    if ((raw & STICK_RIGHT) && (raw & PAD_LEFT))
      m &= ~u32(DIR_LEFT);
    else if ((raw & STICK_LEFT) && (raw & PAD_RIGHT))
      m &= ~u32(DIR_RIGHT);
    else if ((raw & PAD_LEFT) && (raw & PAD_RIGHT))
      m &= ~u32(DIR_LEFT);
  }
  return m;
}

void sPad::update() {
  const sMain* main = sMain::get();
  const u64 now = main ? main->getTimer() : 0;
  // A last time of 0 means no earlier update, so the first frame adds nothing to the repeat
  // counters.
  mElapsed = mLastTime == 0 ? 0 : u32(now - mLastTime);
  mLastTime = now;

  if (mPad.Be_flag) updatePad();

  // The layout reaches the view on the first pad-mode frame and on every
  // orientation change.
  if (native::getGestureSet() == 2) {
    // mShownOrientation starts at 0, so the first orientation from 1 to 4 always sends a layout.
    // It is not reset on leaving pad mode, so coming back in the same orientation sends nothing.
    const u32 orientation = main ? main->getDeviceOrientation() : 0;
    if (orientation != mShownOrientation) {
      mShownOrientation = orientation;
      if (orientation == 1 || orientation == 3)
        native::setVirtualPadAttribute(&mPortrait);
      else if (orientation == 2 || orientation == 4)
        native::setVirtualPadAttribute(&mLandscape);
    }
  }
}

void sPad::updatePad() {
  Pad& p = mPad;
  switch (p.Kind) {
    case 13:
    case 14: {
      iOSVirtualPad vp;
      if (!native::getVirtualPad(&vp)) return;  // not in pad mode: keep the state
      p.Lx = toStickUnits(vp.axis_x);
      p.Ly = toStickUnits(vp.axis_y);
      const s32 dead = p.Analog_free;
      u32 raw = 0;
      if (p.Lx < -dead) raw |= STICK_LEFT;
      if (p.Ly < -dead) raw |= STICK_DOWN;
      if (p.Lx > dead) raw |= STICK_RIGHT;
      if (p.Ly > dead) raw |= STICK_UP;
      if (vp.button_x) raw |= PAD_X;
      if (vp.button_a) raw |= PAD_A;
      if (vp.button_b) raw |= PAD_B;
      if (vp.button_y) raw |= PAD_Y;
      updateMasks(resolveButtons(raw));
      break;
    }
    case 3: {
      const s32 dead = p.Analog_free;
      // The resolved mask is stored back and is the starting point of the next update, so a bit
      // goes away only when the feeder writes mRawBits again.
      u32 raw = p.mRawBits;
      if (p.Lx > dead) raw |= STICK_RIGHT;
      if (p.Lx < -dead) raw |= STICK_LEFT;
      if (p.Ly > dead) raw |= STICK_UP;
      if (p.Ly < -dead) raw |= STICK_DOWN;
      p.mRawBits = resolveButtons(raw);
      updateMasks(p.mRawBits);
      break;
    }
    // An undetected pad spends this update on the reset; its input is read from the next one on.
    case 0: resetPad(u32(s32(p.Pad_no)), p.Input_attr); break;
    default: break;
  }
}

void sPad::updateMasks(u32 next) {
  Pad& p = mPad;
  // The previous mask must be saved before On is overwritten. From 0x4010 to 0x4020, Trg is 0x20,
  // Rel 0x10 and Chg 0x30, while the held 0x4000 shows in none of them.
  const u32 old = p.On;
  p.Old = old;
  p.On = next;
  p.Trg = next & ~old;
  p.Rel = old & ~next;
  p.Chg = next ^ old;
  p.Rep = 0;
  // The counters cover bits 0 to 23, the pad and stick bits. The DIR bits lie above that, so they
  // reach Rep only on the frame they are pressed.
  for (u32 i = 0; i < REPEAT_BITS; ++i) {
    u16& counter = p.mRepeatCounter[i];
    if (!(next & (1u << i))) {
      counter = 0;
      continue;
    }
    // The 64-bit sum cannot wrap after a long frame, and the cast back fits because the sum is
    // below a 16-bit delay. At 33 ms a frame and a delay of 240, the eighth frame reaches 264 and
    // repeats; the excess 24 is dropped.
    const u64 sum = u64(counter) + mElapsed;
    if (sum < p.mRepeatStart) {
      counter = u16(sum);
    } else {
      counter = p.mRepeatRestart;
      p.Rep |= 1u << i;
    }
  }
  // A new press counts as a repeat at once, so Rep alone gives the first press and the later
  // repeats.
  p.Rep |= p.Trg;
}
