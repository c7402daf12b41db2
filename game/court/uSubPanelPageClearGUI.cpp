/*
 * Turns the message input's mask and the script player's flags into sign animations, sounds and
 * page requests. Control enters through moveSecond, which times the hold, waits while the
 * controller is changing unless this panel is itself busy, and then runs the handler for mState.
 * setPageType moves to another type and clears mRno, the step counter inside a type. setLayout
 * loads the GUI file and fills the instance arrays that setSequences, isSequenceEnd and the touch
 * trackers work on, so it has to come before the sequences of a new layout. The emotion scope and
 * assertion handlers count their own steps in the same mRno.
 */
#include "game/court/uSubPanelPageClearGUI.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uSpiritAssertionChangeGUI.h"

KX_DEFINE_DTI(uSubPanelPageClearGUI, uSubPanelBaseGUI, 0);

namespace {

constexpr s32 SEQ_SHOWN = 1, SEQ_APPEAR = 2, SEQ_DISAPPEAR = 3, SEQ_INACTIVE = 7, SEQ_HELD = 10006,
              SEQ_DECIDED = 10009;
constexpr u32 MODE_TESTIMONY_SCOPE = 1u << 12;
constexpr u32 MODE_NO_ADVANCE = 1u << 21;
constexpr u32 PAD_ADVANCE = 0;

// Routine number of each page type: 0 hidden, 1 resting, 2 busy.
s32 routineOf(s32 type) {
  if (type == 0) return 0;
  if (type >= 1 && type <= 6) return 1;
  switch (type) {
    case 18: case 19: case 21: case 26: case 29: case 31: case 37: case 38:
    case 40: case 42: case 45: case 48: case 52: case 55:
      return 1;
    default:
      return 2;
  }
}

bool isLayout(s32 layout) {
  return layout == uSubPanelPageClearGUI::LAYOUT_SINGLE || layout == uSubPanelPageClearGUI::LAYOUT_DOUBLE ||
         layout == uSubPanelPageClearGUI::LAYOUT_SINGLE_TWO;
}

// The lookups from here on can find nothing. The pointer helpers then answer null, which their
// callers test, and the value helpers answer 0 or false, which the handlers read as no input, no
// skip and no mode set.
uScriptPlayer* player() {
  const sScenario* s = sScenario::get();
  return s ? s->getActiveScriptPlayer() : nullptr;
}
bool isOperable(const uScriptPlayer* p) { return p && (p->loadFlag() & uScriptPlayer::FLAG_OPERABLE); }
uMsgWndGUI* msgWnd() { return sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI); }
uKokoroScope* scope() { return sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope); }
bool isScopeMode() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isKokoroScopeMode();
}
u32 inputMask() {
  const uMsgInput* input = nScriptScenario::getMsgInput();
  return input ? input->getInputMask() : 0;
}
s32 skipMode() {
  const sScenario* s = sScenario::get();
  return s ? s->mSkipMode : 0;
}
u32 modes() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag : 0;
}
void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}
void hideInstance(cGUIInstance* instance, bool hidden) {
  if (instance) instance->setVisible(!hidden);
}
// Only an animated instance takes a sequence id. A sign the layout lacks, or an instance of
// another kind, is passed over silently, so handlers may address both signs in any layout.
void playInstance(cGUIInstance* instance, s32 sequence) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}

}  // namespace

void uSubPanelPageClearGUI::construct() {
  mRoutineNo = 1;
  setMove(true);
  setDraw(true);
  mRno = 0;
}

void uSubPanelPageClearGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mResType", this, &mResType);
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_F32>("mAutoPageTime", this, &mAutoPageTime);
  list->addField<KX_PROP_F32>("mPageClearHoldTime", this, &mPageClearHoldTime);
  uSubPanelBaseGUI::registerProperties(list);
}

uSubPanelCtrlGUI* uSubPanelPageClearGUI::owner() const {
  // A panel handed to the controller before its set-up has no owner of its own.
  return mpOwner ? mpOwner : sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
}

// Loads the single layout and starts at type 1. The state fields are set directly here, with
// routine 1 matching what routineOf gives for type 1.
void uSubPanelPageClearGUI::setup() {
  uSubPanelBaseGUI::setup();
  setLayout(LAYOUT_SINGLE);
  mState = 1;
  mRoutineNo = 1;
  setMove(true);
  setDraw(true);
  mRno = 0;
}

// ---- types and layouts ----

void uSubPanelPageClearGUI::setPageType(s32 type) {
  mState = type;
  setMove(true);
  setDraw(true);
  // A type outside 0 to 55 is still stored in mState, but the routine number and step keep their
  // former values and runType does nothing for it.
  if (type < 0 || type > TYPE_MAX) return;
  mRoutineNo = routineOf(type);
  mRno = 0;
  if (type == 2)
    if (uSubPanelCtrlGUI* ctrl = owner()) ctrl->updateBackLogButton();
}

void uSubPanelPageClearGUI::setLayout(s32 layout) {
  // Refused before anything is touched, so a bad layout leaves the loaded file, the instance
  // pointers and mResType as they were.
  if (!isLayout(layout)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSubPanelPageClearGUI::setLayout() layout %d.\n", layout);
    return;
  }
  mResType = layout;
  mIsScreenLayout = false;
  // The message window's screen-mode offset: it keeps none on this screen.
  const f32 offset = 0.0f;
  // Cleared first because no branch below fills all six pointers. The single layout leaves index 1
  // null, and the type 41 signs have no base, so pointers from the former layout would otherwise
  // remain.
  for (u32 i = 0; i < 2; ++i) mpInstNull[i] = mpInstIcon[i] = mpInstBase[i] = nullptr;
  if (layout == LAYOUT_DOUBLE) {
    loadGUI(PATH_DOUBLE, true);
    // The null nodes of both sign sets are hidden here, and the loop further down shows only the
    // pair chosen: 14 and 15 for type 41, 5 and 7 for other types.
    for (u32 id : {11u, 5u, 7u, 14u, 15u}) hideInstance(getInstance(id), true);
    // The choice rests on mState at the moment of the call, so type 41 must be set before the
    // layout is loaded. Changing the type afterwards does not swap the signs.
    if (mState == 41) {
      mpInstNull[0] = getInstance(14), mpInstIcon[0] = getInstance(13);
      mpInstNull[1] = getInstance(15), mpInstIcon[1] = getInstance(16);
    } else {
      mpInstNull[0] = getInstance(5), mpInstIcon[0] = getInstance(2), mpInstBase[0] = getInstance(3);
      mpInstNull[1] = getInstance(7), mpInstIcon[1] = getInstance(9), mpInstBase[1] = getInstance(8);
      mIsScreenLayout = true;
    }
    for (u32 i = 0; i < 2; ++i) {
      if (mpInstIcon[i]) mpInstIcon[i]->setMouseReaction(false);
      if (auto* null = kxCast<cGUIInstNull>(mpInstNull[i])) {
        null->setVisible(true);
        null->setPositionY(null->getPositionY() + offset);
      }
    }
  } else {
    loadGUI(PATH_SINGLE, true);
    mpInstNull[0] = getInstance(5), mpInstIcon[0] = getInstance(2), mpInstBase[0] = getInstance(3);
    if (auto* null = kxCast<cGUIInstNull>(mpInstNull[0])) {
      null->setPositionX(0.0f);
      null->setPositionY(0.0f);
    }
    if (mpInstIcon[0]) mpInstIcon[0]->setMouseReaction(false);
    if (layout == LAYOUT_SINGLE_TWO) {
      mpInstNull[1] = getInstance(10), mpInstIcon[1] = getInstance(8);
      if (mpInstIcon[1]) mpInstIcon[1]->setMouseReaction(false);
      playInstance(getInstance(7), SEQ_INACTIVE);
      // The file keeps the second sign hidden for the one-sign layout.
      playInstance(getInstance(8), SEQ_INACTIVE);
    }
  }
  // A sign the layout lacks takes no touch.
  for (u32 i = 0; i < 2; ++i) {
    // The base is the preferred touch target, with the icon standing in where there is no base, as
    // with the type 41 signs. Both trackers are set up again on each layout change because their
    // targets belong to the newly loaded file.
    cGUIInstance* target = mpInstBase[i] ? mpInstBase[i] : mpInstIcon[i];
    mTouch[i].setup(this, target);
  }
  // True only for the double layout loaded under a type other than 41. That case follows the
  // screen layout, here and again in updateTouch, and takes priority 99 in place of 10.
  if (mIsScreenLayout) {
    updateScreenLayout();
    setPriority(99);
  } else {
    setDrawView(4);
    setPriority(10);
  }
}

void uSubPanelPageClearGUI::setSequences(u32 sign, s32 signSequence, s32 baseSequence) {
  if (sign > 1) return;
  playInstance(mpInstIcon[sign], signSequence);
  playInstance(mpInstBase[sign], baseSequence);
}

// A missing instance counts as ended, so a type that waits for the animation cannot hang on a sign
// the layout lacks. The second sign is waited for in the double layout only; in layout 3 its
// animation does not hold anything up.
bool uSubPanelPageClearGUI::isSequenceEnd() const {
  auto ended = [](const cGUIInstance* i) { return !i || i->isAnimationEnd(); };
  if (!ended(mpInstIcon[0]) || !ended(mpInstBase[0])) return false;
  if (mResType == LAYOUT_DOUBLE && (!ended(mpInstIcon[1]) || !ended(mpInstBase[1]))) return false;
  return true;
}

// ---- touch ----

void uSubPanelPageClearGUI::updateTouch() {
  if (mIsScreenLayout) updateScreenLayout();
  // A touch on a command button is not the page's; in the double layout a
  // touch on the left sign is not the right sign's either (its hit sets the
  // controller's flag before the right sign looks).
  auto onButton = [this] {
    const uSubPanelCtrlGUI* ctrl = owner();
    return ctrl && ctrl->mIsTouchButton;
  };
  if (mResType == LAYOUT_DOUBLE)
    mTouch[0].update(false);
  else
    mTouch[0].updateInArea(onButton());
  mTouch[1].updateInArea(onButton());
}

// ---- the frame ----

void uSubPanelPageClearGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  const bool padHeld = uSubPanelCtrlGUI::isInputEnable() && pad && pad->isOn(PAD_ADVANCE);
  // Counts the time the first sign's touch or the pad button stays down, and falls back to zero on
  // the first frame with neither. The double layout always keeps it at zero. It runs before the
  // controller check, so a hold is timed even while the type is standing still.
  if ((mResType == LAYOUT_SINGLE || mResType == LAYOUT_SINGLE_TWO) && (mTouch[0].isOn() || padHeld))
    mPageClearHoldTime += getDeltaTime();
  else
    mPageClearHoldTime = 0.0f;
  // A panel that is not busy stands still while the controller changes state or is busy. A busy
  // one goes on, so an animation already started can reach its next type.
  if (const uSubPanelCtrlGUI* ctrl = owner(); !isBusy() && ctrl && (ctrl->isStateChanging() || ctrl->isBusy()))
    return;
  runType();
  // Comes after runType, so the types that look at the statement flags see the values of the last
  // update, not of this one.
  updateStatementPosition();
}

// Both flags drop to false first and stay so without a scenario or statements. With a single
// statement, where first and last number agree, both become true.
void uSubPanelPageClearGUI::updateStatementPosition() {
  mIsFirstStatement = mIsLastActiveStatement = false;
  const sScenario* s = sScenario::get();
  if (!s) return;
  if (s->getStatementCount() < 1) return;
  mIsFirstStatement = s->mStatementNo == s->getFirstStatementNo();
  mIsLastActiveStatement = s->mStatementNo == s->getLastStatementNo();
}

// True once after each setPageType, since that call clears mRno and this one sets it to 1. From
// then on the caller takes its waiting branch.
bool uSubPanelPageClearGUI::firstStep() {
  if (mRno != 0) return false;
  mRno = 1;
  return true;
}

// The type is changed before the look. Type 7 then leaves the sequence alone and waits for it to
// end, so the decided animation plays through before type 1 resets the sign.
void uSubPanelPageClearGUI::pressed() {
  setPageType(7);
  setSequences(0, SEQ_DECIDED, SEQ_DECIDED);
}

void uSubPanelPageClearGUI::off() {
  mState = 0;
  mRoutineNo = 0;
  mRno = 0;
  setMove(false);
  setDraw(false);
}

// Unlike off(), leaves move and draw as they are, so the panel is at type 0 without being switched
// off.
void uSubPanelPageClearGUI::rest() {
  mState = 0;
  mRoutineNo = 0;
  mRno = 0;
}

void uSubPanelPageClearGUI::rightSign() { setSequences(1, mIsLastActiveStatement ? SEQ_LAST : SEQ_INACTIVE, SEQ_INACTIVE); }

// A negative layout keeps the loaded one. The layout has to be loaded first, as setLayout replaces
// the instances that the sequences are played on.
void uSubPanelPageClearGUI::showLayoutTwo(s32 layout, s32 sequence) {
  if (layout >= 0) setLayout(layout);
  setSequences(0, SEQ_APPEAR, sequence);
  setSequences(1, SEQ_APPEAR, sequence);
}

void uSubPanelPageClearGUI::runType() {
  uScriptPlayer* p = player();
  const uMsgWndGUI* wnd = msgWnd();
  const bool operable = isOperable(p);
  const bool read = p && p->isPageRead();
  const bool open = wnd && wnd->isOpen();
  const s32 skip = skipMode();
  const u32 m = inputMask();
  const bool b21 = modes() & MODE_NO_ADVANCE;
  // Sampled before a handler starts anything, so it speaks of the animations already running.
  // twoStep looks at it only on a later run than the one that started them.
  const bool ended = isSequenceEnd();
  // Two-step types: the action of step 0, then what follows the animation.
  auto twoStep = [&](auto first, auto then) {
    if (firstStep())
      first();
    else if (ended)
      then();
  };
  auto goOperable = [&] { setPageType(operable ? 2 : 1); };
  auto hideBoth = [&] {
    setSequences(0, SEQ_DISAPPEAR, SEQ_DISAPPEAR);
    setSequences(1, SEQ_DISAPPEAR, SEQ_DISAPPEAR);
  };
  auto appearBoth = [&] { showLayoutTwo(LAYOUT_DOUBLE, SEQ_APPEAR); };
  // Gives the player the operable flag itself instead of waiting for it, and shows the first sign
  // again, which type 27 hides. Going straight to type 2 skips the waiting type 1.
  auto give = [&] {
    if (!firstStep()) return;
    if (mpInstIcon[0]) mpInstIcon[0]->setVisible(true);
    if (p) p->storeFlag(p->loadFlag() | uScriptPlayer::FLAG_OPERABLE);
    setPageType(2);
  };

  switch (mState) {
    case 1:
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      if (!p || !wnd) return;
      // The first match wins, so the order matters. With the window open, the page read, skip mode
      // 0 and mask 0x20, the two moves to type 3 fail and type 4 is taken; with the page unread
      // the same mask gives type 3. MODE_NO_ADVANCE blocks the branches from type 4 downwards but
      // not the moves above them.
      if (operable)
        setPageType(2);
      else if (open && skip == 1 && (m & 0x120))
        setPageType(3);
      else if (open && (m & 0x20) && !read && skip != 2)
        setPageType(3);
      else if (open && (m & 0x20) && !b21)
        setPageType(4);
      else if (open && read && (m & 0x100) && !b21)
        setPageType(4);
      else if ((open && skip == 2 && (m & 0x10) && !b21) || (open && read && (m & 0xc0) && !b21) ||
               (open && read && (m & 0x2) && !b21))
        pressed();
      else if ((m & 0x204) && !b21)
        setPageType(3);
      return;
    case 2:
      if (!p) return;
      setSequences(0, SEQ_SHOWN, SEQ_SHOWN);
      // Bit 0x2 comes before all others here. The order below it also decides mixed masks: on a
      // read page, 0x180 gives type 4, while 0x190 counts as a press because bit 0x10 is set.
      if (m & 0x2) {
        pressed();
      } else if (((m & 0x120) && skip == 1) || ((m & 0x20) && !read && skip != 2)) {
        setPageType(3);
      } else if ((m & 0x20) && read) {
        setPageType(4);
      } else if (m & (0x10 | 0x80)) {
        // A page tap or skip press with nothing above.
        if (!(m & 0x10) && (m & 0x100) && read)
          setPageType(4);
        else
          pressed();
      } else if ((m & 0x100) && read) {
        setPageType(4);
      } else if (m & 0x204) {
        // The loss of the operable flag is looked at last, so input in the same frame is still
        // acted on before the panel falls back to type 1.
        setPageType(3);
      } else if (!operable) {
        setPageType(1);
      }
      return;
    case 3: {
      if (!p) return;
      setSequences(0, SEQ_SHOWN, SEQ_HELD);
      // Leaving wins over staying. For example, an open window, a read page, skip mode 0, no
      // MODE_NO_ADVANCE and mask 0x24 leave nothing to stay for, so type 1 follows and then picks
      // type 4 if the mask holds.
      const bool leave = open && read && (m & 0x100) && skip != 1 && !b21;
      const bool stay = (open && skip == 1 && (m & 0x120)) || (open && skip != 2 && !read && (m & 0x120)) ||
                        ((m & 0x204) && !((m & 0x20) && open && !b21));
      if (leave || !stay) setPageType(1);
      return;
    }
    case 4:
      setSequences(0, 1000005, 1000005);
      if (!p) return;
      // The mark holds as long as the page is read, or skip mode is 2, and bit 0x20 or 0x100 is
      // still set. Once that fails, the closing sequence is set after the change to type 5, which
      // waits for its end and returns to type 1.
      if ((read || skip == 2) && (m & 0x120)) return;
      setPageType(5);
      setSequences(0, 1000007, 1000007);
      return;
    case 5:
    case 7:
      if (ended) setPageType(1);
      return;
    case 6:
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      if (operable) setPageType(2);
      return;
    case 8:
      return twoStep([&] { setLayout(LAYOUT_SINGLE), setSequences(0, SEQ_APPEAR, SEQ_APPEAR); }, goOperable);
    case 9:
    case 34:
    case 53:
      return twoStep([&] { setSequences(0, SEQ_DISAPPEAR, SEQ_DISAPPEAR); }, [&] { off(); });
    case 10:
      return twoStep([&] { setSequences(0, SEQ_DISAPPEAR, 1000010); }, [&] { setPageType(18); });
    case 11:
      return twoStep([&] { setLayout(LAYOUT_SINGLE), setSequences(0, SEQ_APPEAR, 1000011); },
                     [&] { setPageType(1); });
    case 12:
      return twoStep([&] { setSequences(0, SEQ_DISAPPEAR, 1000008); }, [&] { rest(); });
    case 13:
      return twoStep([&] { setLayout(LAYOUT_SINGLE), setSequences(0, SEQ_APPEAR, 1000009); },
                     [&] { setPageType(1); });
    case 14:
      return twoStep([&] { setSequences(0, SEQ_DISAPPEAR, 1000010); }, [&] { setPageType(37); });
    case 15:
      return twoStep([&] { setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE); }, goOperable);
    case 16:
      return twoStep(appearBoth, [&] { setPageType(18); });
    case 17:
      return twoStep(hideBoth, [&] { rest(); });
    case 18: {
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      rightSign();
      if (!p) return;
      if (operable) {
        const uKokoroScope* k = scope();
        // In this mode an operable player is not enough: the signs stay inactive until the scope
        // exists and is no longer waiting for its own input.
        if ((modes() & MODE_TESTIMONY_SCOPE) && (!k || k->isWaitInput())) return;
        setPageType(19);
      } else if (skip != 1 && (read || skip == 2) && (m & 0x12)) {
        setPageType(21);
      }
      return;
    }
    case 19:
      if (mIsFirstStatement) {
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
        setSequences(1, SEQ_SHOWN, SEQ_SHOWN);
      } else {
        setSequences(0, SEQ_SHOWN, SEQ_SHOWN);
        setSequences(1, mIsLastActiveStatement ? SEQ_LAST_LEFT : SEQ_SHOWN, SEQ_SHOWN);
      }
      // On the first statement bit 0x800 is ignored, and a mask of 0xc00 then falls through to the
      // 0x400 branch. On later statements 0x800 wins over 0x400.
      if ((m & 0x800) && !mIsFirstStatement) {
        setPageType(20);
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
        setSequences(1, SEQ_INACTIVE, SEQ_INACTIVE);
      } else if (m & 0x400) {
        setPageType(20);
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
        setSequences(1, mIsLastActiveStatement ? SEQ_LAST_LEFT : SEQ_INACTIVE, SEQ_INACTIVE);
      }
      return;
    // Lasts a single run and returns to type 18, which opens type 19 again only when the player is
    // operable.
    case 20:
      setPageType(18);
      return;
    case 21:
    case 40:
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      rightSign();
      if (operable) setPageType(mState == 21 ? 19 : 38);
      return;
    case 22:
      return twoStep([&] { setSequences(0, SEQ_DISAPPEAR, 1000008), setSequences(1, SEQ_DISAPPEAR, 1000008); },
                     [&] { rest(); });
    case 23:
      return twoStep([&] { showLayoutTwo(LAYOUT_DOUBLE, 1000009); }, [&] { setPageType(18); });
    case 24:
      // Starts nothing itself. The empty first step only puts off the look at the animation
      // already playing until the next run.
      return twoStep([] {}, [&] { setPageType(26); });
    case 25:
      return twoStep([] {}, [&] { rest(); });
    case 27:
      if (!firstStep()) return;
      if (mpInstIcon[0]) mpInstIcon[0]->setVisible(false);
      rest();
      return;
    case 28:
    case 33:
    case 51:
      give();
      return;
    case 30:
      return twoStep(appearBoth, [&] { setPageType(31); });
    case 32:
    case 36:
    case 46:
      return twoStep(hideBoth, [&] { off(); });
    case 35:
      return twoStep(appearBoth, [&] { setPageType(37); });
    case 37:
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      rightSign();
      if (operable)
        setPageType(38);
      else if (read && (m & 0x12))
        setPageType(40);
      return;
    case 39:
      if (ended) setPageType(37);
      return;
    case 41:
      return twoStep(
          [&] {
            // Scope mode has just one sign, so the single layout is loaded; otherwise the double
            // one is, with the sign set meant for type 41. The pages start in the same run as the
            // change to type 42, without a frame in between.
            if (isScopeMode()) {
              setLayout(LAYOUT_SINGLE);
              setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
            } else {
              appearBoth();
            }
          },
          [&] {
            setPageType(42);
            runScopePages(true);
          });
    case 42:
      runScopePages(true);
      return;
    case 43:
      return twoStep(
          [&] {
            setSequences(0, SEQ_DISAPPEAR, SEQ_DISAPPEAR);
            // In scope mode type 41 loaded the single layout, so there is no second sign to take
            // away.
            if (!isScopeMode()) setSequences(1, SEQ_DISAPPEAR, SEQ_DISAPPEAR);
          },
          [&] { off(); });
    case 44:
      return twoStep(appearBoth, [&] {
        setPageType(45);
        runScopePages(false);
      });
    case 45:
      runScopePages(false);
      return;
    case 47: {
      const uSubPanelCtrlGUI* ctrl = owner();
      // Controller state 35 is the one case that gets the second sign. runScopeSingle and types 49
      // and 50 later tell the two cases apart by mResType.
      if (ctrl && ctrl->mState == 35) {
        setLayout(LAYOUT_SINGLE_TWO);
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
        setSequences(1, SEQ_INACTIVE, SEQ_INACTIVE);
      } else {
        setLayout(LAYOUT_SINGLE);
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      }
      setPageType(48);
      return;
    }
    case 48:
      runScopeSingle();
      return;
    case 49:
    case 50: {
      auto first = [&] {
        setSequences(0, mState == 49 ? SEQ_DISAPPEAR : SEQ_INACTIVE, mState == 49 ? SEQ_DISAPPEAR : SEQ_INACTIVE);
        if (mResType != LAYOUT_SINGLE_TWO) return;
        setSequences(1, SEQ_DISAPPEAR, SEQ_DISAPPEAR);
        playInstance(getInstance(7), SEQ_DISAPPEAR);
        // Only the layout number changes. Calling setLayout would load the file again and cut off
        // the disappearing animation that was just started.
        mResType = LAYOUT_SINGLE;
      };
      if (mState == 49) return twoStep(first, [&] { off(); });
      return twoStep(first, [&] { rest(); });
    }
    case 54:
      setLayout(LAYOUT_SINGLE);
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      setPageType(55);
      return;
    case 55:
      runAssertion();
      return;
    default:
      // 0, the resting types without a frame of their own, and types past
      // the table.
      return;
  }
}

// ---- the emotion scope's pages ----

void uSubPanelPageClearGUI::runScopePages(bool withInput) {
  uKokoroScope* k = scope();
  if (!k) return;
  const bool single = withInput && isScopeMode();
  const u32 m = inputMask();
  const s32 page = s32(k->mPageMgr.getCurrent()), count = s32(k->getPageCount());
  switch (mRno) {
    case 0:
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      if (!single) setSequences(1, SEQ_INACTIVE, SEQ_INACTIVE);
      mRno = 1;
      return;
    case 1:
      if (k->isWaitInput()) mRno = 2;
      return;
    case 2:
      if (single) {
        setSequences(0, SEQ_SHOWN, SEQ_SHOWN);
      } else {
        if (page == 0) {
          setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
          setSequences(1, SEQ_SHOWN, SEQ_SHOWN);
        } else {
          setSequences(0, SEQ_SHOWN, SEQ_SHOWN);
        }
        // With three pages, pages 0 and 1 give the shown look and page 2, where 2 < 2 fails, gives
        // the last one.
        setSequences(1, page < count - 1 ? SEQ_SHOWN : SEQ_LAST_LEFT, SEQ_SHOWN);
      }
      mRno = 3;
      return;
    case 3:
      // The scope can stop waiting without input from here, so the steps start over and the signs
      // go inactive until it waits again.
      if (!k->isWaitInput()) {
        mRno = 0;
        return;
      }
      if (!withInput) return;
      // Going back is refused on page 0 and during a page turn, and bit 0x400 is then still looked
      // at. Bit 0x8 is handed on as 0 or 1: mask 0x808 passes 1, mask 0x800 passes 0.
      if ((m & 0x800) && page != 0 && !k->isPageTurning()) {
        setSequences(0, SEQ_DECIDED, SEQ_DECIDED);
        playSe(0);
        k->requestPrevPage(s32((m >> 3) & 1));
        mRno = 4;
      } else if (m & 0x400) {
        setSequences(single ? 0 : 1, SEQ_DECIDED, SEQ_DECIDED);
        playSe(0);
        // Uses the page and count read at the top, before the request. With three pages, page 2
        // leads to step 6 and page 1 to step 4.
        mRno = page >= count - 1 ? 6 : 4;
        k->requestNextPage();
      }
      return;
    case 4:
      if (isSequenceEnd()) mRno = 0;
      return;
    case 6:
      if (isSequenceEnd()) mRno = 7;
      return;
    case 7:
      // Returns to step 1 and not 0, because step 0 would overwrite the last look of the right
      // sign with the inactive one.
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      if (!single) setSequences(1, SEQ_LAST, SEQ_INACTIVE);
      mRno = 1;
      return;
    default:
      return;
  }
}

// Steps: 0 waits for the scope and shows the sign, 1 takes the input, 2 waits for the decided
// animation and starts over. There is no way back to an earlier page here.
void uSubPanelPageClearGUI::runScopeSingle() {
  uKokoroScope* k = scope();
  if (!k) return;
  const u32 m = inputMask();
  switch (mRno) {
    case 0:
      if (!k->isWaitInput()) return;
      setSequences(0, SEQ_SHOWN, SEQ_SHOWN);
      if (mResType == LAYOUT_SINGLE_TWO) setSequences(1, s32(k->mPageMgr.getCurrent()) < s32(k->getPageCount()) - 1 ? SEQ_SHOWN : SEQ_LAST, SEQ_SHOWN);
      mRno = 1;
      return;
    case 1:
      if (!k->isWaitInput()) {
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
        mRno = 0;
      } else if (m & 0x1b6) {
        setSequences(0, SEQ_DECIDED, SEQ_DECIDED);
        playSe(1);
        k->requestNextPage();
        mRno = 2;
      }
      return;
    case 2:
      if (!isSequenceEnd()) return;
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      if (mResType == LAYOUT_SINGLE_TWO) setSequences(1, SEQ_INACTIVE, SEQ_INACTIVE);
      mRno = 0;
      return;
    default:
      return;
  }
}

// Follows the same three steps as runScopeSingle, but talks through two flags of the other panel:
// mWaitInput asks for input, and mInputDone is set to answer it. Nothing here clears either flag.
void uSubPanelPageClearGUI::runAssertion() {
  uSpiritAssertionChangeGUI* gui = sAppUnit::findSlot<uSpiritAssertionChangeGUI>(sAppUnit::SLOT_SpiritAssertionChangeGUI);
  if (!gui) return;
  const u32 m = inputMask();
  switch (mRno) {
    case 0:
      if (!gui->mWaitInput) return;
      setSequences(0, SEQ_SHOWN, SEQ_SHOWN);
      mRno = 1;
      return;
    case 1:
      if (!gui->mWaitInput) {
        setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
        mRno = 0;
      } else if (m & 0x1b6) {
        setSequences(0, SEQ_DECIDED, SEQ_DECIDED);
        playSe(5);
        gui->mInputDone = true;
        mRno = 2;
      }
      return;
    case 2:
      if (!isSequenceEnd()) return;
      setSequences(0, SEQ_INACTIVE, SEQ_INACTIVE);
      mRno = 0;
      return;
    default:
      return;
  }
}

// ---- save record ----

void uSubPanelPageClearGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mResType);
  out.putS32(4, mState);
  out.putF32(8, mAutoPageTime);
  out.putF32(12, mPageClearHoldTime);
  out.putU8(16, mTouchLock);
  out.putU8(17, mIsScreenLayout);
  getRoutineNo(out, 20);
}

bool uSubPanelPageClearGUI::checkState(const cSaveBlockView& in) {
  // The size is tested first, so the layout is not read from a record with less than 24 bytes of
  // room.
  return in.room() >= SAVE_SIZE && isLayout(in.getS32(0));
}

bool uSubPanelPageClearGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  const s32 layout = in.getS32(0);
  // The emotion scope's sign set of the double layout is picked by type 41.
  if (layout == LAYOUT_DOUBLE && in.getU8(17) == 0) mState = 41;
  setLayout(layout);
  setPageType(in.getS32(4));
  // After the type, which picks its own routine: the saved one holds.
  setRoutineNo(in, 20);
  mAutoPageTime = in.getF32(8);
  mPageClearHoldTime = in.getF32(12);
  mTouchLock = in.getU8(16);
  return true;
}
