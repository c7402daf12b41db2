#pragma once
// The objection combo's screen: three cards that carry the choices, three
// picture slots and an event picture that the script fills, a value display,
// the episode's objection banner, the reactions to an answer and the card
// taps that turn the choice. Only the combo's controller makes it.
#include <string>

#include "engine/core/KxMath.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class uObjectionComboController;
class rEffectList;
class rGUIMessage;
class rTexture;

class uObjectionComboMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uObjectionComboMainGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\33_combo\\combo_main_jpn";
  static constexpr const char* EFFECT_LIST = "kangaeroot\\effect\\ef_kangae_020";
  static constexpr u32 SLOT_NUM = 3;
  static constexpr u32 CARD_NUM = 3;
  static constexpr s32 SLOT_NEXT = 3;
  static constexpr s32 SE_KIND = 12;
  static constexpr u32 SUB_PANEL_COMBO_STATE = 7;
  static constexpr f32 CLEAR_INTERVAL = 10.0f;
  // Flow sequences.
  enum : s32 {
    FLOW_START = 1,
    FLOW_CARDS_IN = 3,
    FLOW_CARDS_STAND = 4,
    FLOW_DECIDE = 5,
    FLOW_TURN_FORWARD = 6,
    FLOW_TURN_BACK = 7,
    FLOW_VALUE_SCRIPT = 16,
    FLOW_OBJECTION = 17,
    FLOW_END = 18,
    FLOW_VALUE = 19,
    FLOW_BEFORE_OBJECTION = 20,
    FLOW_CARDS_STAND_2 = 21,
    FLOW_TURN_2 = 22,
    FLOW_CARDS_IN_2 = 23,
    FLOW_DECIDE_2 = 25,
    FLOW_WRONG = 26,
    FLOW_WRONG_2 = 27,
    FLOW_PICTURE = 38,
  };
  // Instance sequences.
  enum : s32 {
    SEQ_SHOWN = 1,
    SEQ_IN = 2,
    SEQ_OUT = 3,
    SEQ_OFF = 10012,
    CARD_APPEAR = 1,
    CARD_STAND = 5,
    CARD_DECIDED = 10009,
    BANNER_IN = 2,
    BANNER_STEP = 1000000,
    BANNER_REST = 1000001,
  };
  // Instances and objects of the layout.
  static constexpr s32 CARD_INSTANCE[CARD_NUM] = {7, 6, 8};
  static constexpr s32 SLOT_INSTANCE[SLOT_NUM] = {17, 18, 20};
  static constexpr u32 SLOT_TEXTURE[SLOT_NUM] = {4, 10, 11};
  static constexpr s32 FRAME_INSTANCE = 5, PICTURE_INSTANCE = 3, VALUE_INSTANCE = 11;
  static constexpr u32 PICTURE_TEXTURE = 1;
  static constexpr s32 OBJ_PICTURE = 8, OBJ_PICTURE_CHILD = 2, OBJ_TEXT = 11, OBJ_TEXT_JPN = 5, OBJ_TOUCH = 15,
                       OBJ_VALUE = 2;
  static constexpr u32 BANNER_NUM = 6;
  static constexpr s32 BANNER_INSTANCE[BANNER_NUM] = {22, 13, 14, 15, 16, 19};
  // A slot word: the item index, then its flags and the slot it was given.
  static constexpr u32 WORD_INDEX = 0x07ffffffu, WORD_FILLED = 1u << 27, WORD_APPENDED = 1u << 28,
                       WORD_PERSON = 1u << 29;
  static constexpr u32 WORD_SLOT_SHIFT = 30;
  // Where the record's fields lie in the controller's block.
  static constexpr u32 SAVE_PICTURE = 4, SAVE_WORDS = 8;

  struct Slot {
    u8 appended = 0;
    rTexture* texture = nullptr;
  };

  uObjectionComboMainGUI();
  ~uObjectionComboMainGUI() override;
  void setup() override;
  void move() override;
  void moveThird() override;
  void draw(cDraw* draw) override;
  void kill() override;
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override;
  void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) override;

  void setController(uObjectionComboController* controller) { mpController = controller; }
  void startCombo();
  void showChoices(s32 n);
  void buildCards();
  // -1 when the index is the one shown; else 1 for a backward turn of three
  // choices, 0 otherwise.
  s32 turnTo(s32 index);
  void playDecide();
  void playWrong();
  void playCorrect();
  void showValue(s32 value);
  // Rows outside the event-cut table show nothing.
  void showEventPicture(s32 row, bool atOnce = false);
  void hideEventPicture();
  // Kind 0 evidence, 1 person file; slot 0-2, or 3 for the next free one.
  // Rows and slots from a script that lie off their tables do nothing.
  void setSlotPicture(s32 kind, s32 index, s32 slot, bool atOnce = false);
  void clearSlots(bool keepPicture);
  void resetSlots();
  void pickBanner();
  void showObjection(bool atRest);
  bool isObjectionAtRest() const;
  void startQuake();
  void playEnd();
  bool isBusy() const;
  // The GUI's flow sequence is still playing.
  bool isFlowPlaying() const { return isPlay() && !isSequenceEnd(); }
  // The current flow entry, or the last one while its ended sequence
  // stands with nothing after it; -1 none.
  s32 getFlowEntry() const;
  KxVector2 getCardCentre() const;
  // The record's picture row and slot words in the controller's block.
  void saveState(cSaveBlock& out) const;
  void loadState(const cSaveBlockView& in);
  // A slot word that names a row off its table is refused.
  static bool checkSlotWord(u32 word);
  // The message file of a choice row's file number: -1 names none here
  // (unlike the choice panel, which takes -1 as the common file).
  static const char* cardMessagePath(s32 file);
  // Whether the event picture or a fixed-slot picture is held.
  bool hasFixedPicture() const;
  u32 countSlots() const { return mSlotNum; }
  bool isCardInput() const { return mIsCardInput != 0; }
  bool isClearing() const { return mIsClearing != 0; }
  cGUIInstAnimation* getCard(u32 i) const { return i < CARD_NUM ? mpCard[i] : nullptr; }
  cGUIInstAnimation* getSlotInstance(u32 i) const { return i < SLOT_NUM ? mpSlotInst[i] : nullptr; }
  cGUIInstAnimation* getPictureInstance() const { return mpPicture; }
  cGUIInstAnimation* getBanner() const { return mpBanner; }
  uEffect* getEffect() const { return mpEffect.get(); }
  // The text card i shows, empty when none.
  const std::string& getCardText(u32 i) const { return mCardText[i < CARD_NUM ? i : 0]; }

  uObjectionComboController* mpController = nullptr;
  cGUIInstAnimation* mpPressCard = nullptr;
  u8 mIsCardInput = 0;
  Slot mSlot[SLOT_NUM];
  u32 mSlotWord[SLOT_NUM] = {};
  rGUIMessage* mpCardMsg[CARD_NUM] = {};
  cUnitRef<uEffect> mpEffect;
  rEffectList* mpEffectList = nullptr;
  s32 mPictureRow = -1;
  s32 mShowIndex = 0;
  u8 mIsTurn = 0;
  s32 mValue = 0;
  u32 mSlotNum = 0;
  s32 mChoiceNum = 0;
  u8 mIsPicture = 0;
  u8 mIsClearing = 0;
  f32 mClearTimer = 0.0f;
  u8 mIsKeepPicture = 0;
  f32 mSeDelay9 = 1.0f, mSeDelay10 = 5.0f;
  f32 mSeTimer9 = 0.0f, mSeTimer10 = 0.0f;
  cGUIInstAnimation* mpBanner = nullptr;

 private:
  void standCards();
  void setCardFrame(u32 card);
  void setCardInput(bool on);
  void trackCardTaps();
  void stepPictures();
  void stepClearing();
  bool loadSlotTexture(u32 slot, s32 kind, s32 index);
  void releaseSlot(u32 slot);
  void refreshSlotPicture(u32 slot);
  bool isPictureMoving() const;

  cGUIInstAnimation* mpCard[CARD_NUM] = {};
  cGUIInstAnimation* mpSlotInst[SLOT_NUM] = {};
  cGUIInstAnimation* mpBannerInst[BANNER_NUM] = {};
  cGUIInstance* mpFrame = nullptr;
  cGUIInstAnimation* mpPicture = nullptr;
  cGUIInstAnimation* mpValue = nullptr;
  std::string mCardText[CARD_NUM];
  s32 mEntry = -1;
};
