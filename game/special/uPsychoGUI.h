#pragma once
// The psycho display: chains and one to five locks over a character of the
// scene. It darkens the scene and the background, plays the chain, lock and
// finale timelines on model units attached to the character, breaks the
// locks one by one, clears or removes the whole display, and keeps its state
// in the scenario's save record. Everything it shows is the first model unit
// of one of its eight timeline players (line 1, group mask 0).
//
// The lock type (number of locks - 1) comes from the script: a type outside
// 0-4 starts nothing. A step that waits for a model goes on without one once
// its timeline has played its frames, so data without the model never holds
// the script or a restore.
//
// Not here: the three layout models of scene layout 19 that the appearance
// would show, and the part selections of character 30 at the end (the bundle
// has neither); a layout reports no flag of its own, so the end resets the
// character whenever the scene has a layout.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class rScheduler;
class uAppModel;
class uCharacter;

class uPsychoGUI : public uAppGUI {
  KX_DECLARE_DTI(uPsychoGUI)
 public:
  static constexpr s32 ROCK_TYPE_NUM = 5;
  // The players: the chain, its break, five locks and the finale.
  enum : u32 { PLAYER_CHAIN = 0, PLAYER_CHAIN_BREAK = 1, PLAYER_ROCK = 2, PLAYER_FINALE = 7, PLAYER_NUM = 8 };
  // The first steps of the sequences.
  enum : u32 {
    RNO_IDLE = 0,
    RNO_START = 1,
    RNO_SHOW = 16,
    RNO_END = 20,
    RNO_BREAK = 23,
    RNO_CLEAR = 29,
    RNO_REACTION = 45,
    RNO_RESET = 49,
  };
  static constexpr u32 SYS_FLAG_KEEP_BG = 33;  // the background is not darkened
  static constexpr u32 SCE_FLAG_ROCK_SHIFT = 1u << 28;  // the locks' texture shifted by half
  static constexpr const char* ROCK_APPEAR = "obj\\etc\\etc008\\motion\\etc008_0000";
  static constexpr const char* ROCK_BREAK = "obj\\etc\\etc008\\motion\\etc008_0001";
  static constexpr const char* FINALE_ENG = "obj\\etc\\etc011\\motion\\etc011_eng_0000";
  static constexpr const char* FINALE_JPN = "obj\\etc\\etc011\\motion\\etc011_jpn_0000";
  static const char* const CHAIN_APPEAR[ROCK_TYPE_NUM];
  static const char* const CHAIN_BREAK[ROCK_TYPE_NUM];
  static const char* const ROCK_REACTION[ROCK_TYPE_NUM];
  // The chain model's joints that carry the locks, by type and lock.
  static const s32 ROCK_JOINT[ROCK_TYPE_NUM][ROCK_TYPE_NUM];

  uPsychoGUI();
  ~uPsychoGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  // The routine, then the uAppGUI move.
  void move() override;
  // The locks' texture offset, then the uAppGUI draw.
  void draw(cDraw* draw) override;
  void kill() override;

  // ---- the sequences; each is refused for a lock type outside 0-4
  // The slow appearance of t + 1 locks.
  void start(s32 type);
  void showAtOnce(s32 type);
  void end() { mRno = RNO_END; }
  void breakRock() { mRno = RNO_BREAK; }
  void clear(bool noFinale) {
    mNoFinale = noFinale ? 1 : 0;
    mRno = RNO_CLEAR;
  }
  void reactRock() { mRno = RNO_REACTION; }
  void resetRock() { mRno = RNO_RESET; }
  bool isBusy() const { return mRno != RNO_IDLE; }

  // ---- save block: step, type and next lock (32 bits each), the colour
  // rate, the no-finale and negative bytes
  static constexpr u32 SAVE_SIZE = 18;
  void saveState(cSaveBlock& out) const;
  // A type outside 0-4, a next lock outside 0 to the type or a step that no
  // sequence has refuses the block.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false; else the
  // restore starts.
  bool loadState(const cSaveBlockView& in);
  // One restore step per call; true while it needs further calls.
  bool isRestoring(const cSaveBlockView& in);
  static bool isStep(u32 rno);

  uScheduler* getPlayer(u32 i) const { return i < PLAYER_NUM ? mpPlayer[i].get() : nullptr; }
  // The first unit of a player's timeline when it is a model.
  uAppModel* getModel(u32 i) const;
  // The character the display stands on: stage position 3 on layouts 0 and
  // 4, 9 on 3 and 7, 40 on the others.
  static uCharacter* findCharacter();
  static bool isDarkLayout();

  u32 mRno = RNO_IDLE;
  s32 mRockType = 0;
  s32 mNowRockNum = 0;
  f32 mInductionCount = 0.0f;
  f32 mInductionFadeOutTime = 0.0f;
  f32 mInductionFadeInTime = 8.0f;
  f32 mInductionWaitTime = 30.0f;
  f32 mInductionBgFadeOutTime = 20.0f;
  f32 mInductionChainAfterWaitTime = 10.0f;
  f32 mClearChainAfterWaitTime = 30.0f;
  f32 mRockAdventTime = 8.0f;
  u32 mRockAdventCount = 0;
  f32 mBgAlpha = 1.0f;
  u8 mNoFinale = 0;
  u8 mNega = 0;
  u32 mRestoreStep = 0;

 private:
  bool isValidType(s32 type) const;
  void addPlayers();
  void runStep();
  // Gives a player a timeline by path (none when missing), paused or
  // running, at frame 0.
  void attach(u32 player, const char* path, bool pause);
  void detach(u32 player);
  void placeAtEnd(u32 player);
  void run(u32 player);
  // The frame has passed the last one (frame + 1 > count); a player without
  // a timeline has.
  bool isPassed(u32 player) const;
  // The player's model exists, or its timeline has played its frames
  // without one (then the caller goes on without attaching).
  bool waitModel(u32 player);
  void attachToCharacter(u32 player);
  void attachToChain(u32 player, s32 rock);
  void setNegative(bool on);
  u32 lastRock() const { return u32(mRockType); }

  cUnitRef<uScheduler> mpPlayer[PLAYER_NUM];
  f32 mModelWait[PLAYER_NUM] = {};
};
