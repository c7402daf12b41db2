#pragma once
// The trial's life gauge: five segments of 20 life points each over the
// courtroom. The script shows and hides it, lets the segments a pending
// penalty would cost blink, and applies the damage: the segments at risk
// break one after another with an explosion, a sound and a vibration.
// Two gauge instances carry the same segments; the background picks which
// one is seen. Without its layout the gauge keeps its state and flags alone.
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class cGUIObjChildAnimationRoot;

class uMentalGaugeGUI : public uAppGUI {
  KX_DECLARE_DTI(uMentalGaugeGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\1_ig\\11_crt\\gauge";
  static constexpr s32 SEGMENT_NUM = 5;
  static constexpr s32 LIFE_MAX = 100;
  static constexpr s32 SEGMENT_LIFE = 20;
  static constexpr s32 SE_KIND_DAMAGE = 0, SE_NO_DAMAGE = 16;
  static constexpr u32 PRIORITY = 230;
  static constexpr f32 COMB_TIME = 3.0f;
  // The layout's instances and objects.
  static constexpr s32 GAUGE00_INSTANCE = 2, GAUGE01_INSTANCE = 13, BOMB_PARENT_INSTANCE = 3;
  static constexpr s32 BOMB00_INSTANCE = 4, BOMB01_INSTANCE = 14, ANCHOR_INSTANCE = 6;
  static constexpr s32 SEGMENT_OBJECT = 10;
  static constexpr u32 PLAY_SEQUENCE = 3;
  // Sequence ids of the gauge, its segments and its explosions.
  enum : u32 {
    SEQ_SHOWN = 1,
    SEQ_IN = 2,
    SEQ_OUT = 3,
    SEQ_OFF = 10012,
    SEQ_BREAK = 1000000,
    SEQ_AT_RISK = 1000001,
  };

  uMentalGaugeGUI();
  ~uMentalGaugeGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;

  // Shown at once, segments from the life.
  void appear();
  // Comes in with its animation; nothing while already in.
  void setForceIn();
  // Goes out with its animation; nothing while not in.
  void playOut();
  // Hidden at once.
  void disappear();
  // An outside part hides the gauge for a while and brings it back as it was.
  void setVisibleEx(bool on);
  void setDamage(u32 damage);
  void setDamageValue(u32 damage) { mDamage = damage; }
  // The segments at risk blink (on) or show full again (off).
  void setDamageBlink(bool on);
  void applyDamage();

  bool isMoving() const { return mIsMoving != 0; }
  bool isDamageAnim() const { return mIsDamageAnim != 0; }
  bool isAppear() const { return mIsAppear; }
  bool isVisibleEx() const { return mVisibleEx; }

  // Full segments at a life: life / 20, within 0-5 whatever the life holds.
  static s32 fullSegments(s32 life);
  // Full segments a pending damage would cost at a life.
  static s32 atRiskSegments(s32 life, u32 damage);

  // The scenario's life; the setter keeps it within 0-100.
  u32 getLife() const;
  void setLife(u32 life);

  // The instances and objects the gauge drives (null without a layout).
  cGUIInstAnimation* getGauge(s32 set) const { return set == 0 ? mpGauge00 : mpGauge01; }
  cGUIInstAnimation* getBomb(s32 set, s32 i) const;
  cGUIObjChildAnimationRoot* getSegment(s32 set, s32 i) const;
  // Which gauge is seen: 1 on a listed background, else 0.
  static s32 placement();

  // ---- save block: the pending damage (u32) and whether the gauge is in (u8) ----
  static constexpr u32 SAVE_SIZE = 12;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  u32 mDamage = 0;
  f32 mCombTime = COMB_TIME;
  bool mVisibleEx = true;
  bool mIsAppear = false;
  u8 mIsMoving = 0;
  u8 mIsDamageAnim = 0;
  f32 mCombTimer = 0.0f;

 private:
  void choosePlacement();
  void setGaugeSequence(u32 id);
  void setSegmentSequence(s32 i, u32 id);
  // Segments 0 to 4 - F: the ones the life no longer fills.
  void emptySegments();
  void explode(s32 i);
  // False while the damage still plays.
  bool stepDamage();

  cGUIInstAnimation* mpGauge00 = nullptr;
  cGUIInstAnimation* mpGauge01 = nullptr;
  cGUIInstAnimation* mpBomb00[SEGMENT_NUM] = {};
  cGUIInstAnimation* mpBomb01[SEGMENT_NUM] = {};
  cGUIObjChildAnimationRoot* mpGaugeIcon00[SEGMENT_NUM] = {};
  cGUIObjChildAnimationRoot* mpGaugeIcon01[SEGMENT_NUM] = {};
};
