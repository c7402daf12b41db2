#pragma once
// Characters that act through an action table. Every action number is looked
// up in the class's table and played as up to three steps: an in motion once,
// a loop motion kept, and the out motion once when the next action begins.
// While the character talks, its talking entry plays on blend layer 1.
// One class per character model; the classes that only carry a table are
// declared by the list below, their tables live in uActCharacterTables.cpp.
#include <initializer_list>

#include "game/character/uCharacter.h"

class cDraw;
class uActCharacter : public uCharacter {
  KX_DECLARE_DTI(uActCharacter)
 public:
  // Entries of the resource's motion list; -1 none.
  struct ActionMotion {
    s32 mMainNo = -1;
    s32 mTalkNo = -1;
    s32 mBlendNo = -1;
    constexpr bool operator==(const ActionMotion&) const = default;
  };
  // A handler runs in place of the default step. It is a member of the
  // concrete class, stored as a member of this one.
  using Handler = void (uActCharacter::*)();
  struct ActionData {
    s32 mActionNo = -1;
    ActionMotion mInMotion;
    ActionMotion mLoopMotion;
    ActionMotion mOutMotion;
    u8 mNoPrevOut = 0;
    Handler mHandler = nullptr;
  };
  enum : s32 {
    PHASE_OUT_BEGIN = 0,
    PHASE_OUT = 1,
    PHASE_IN_BEGIN = 2,
    PHASE_IN = 3,
    PHASE_LOOP_BEGIN = 4,
    PHASE_LOOP = 5,
  };
  enum : s32 { TALK_NONE = 0, TALK_ON = 1, TALK_END = 2 };

  // The id is the character id the scene knows; resId the model id asked for,
  // which the unit hub sets again when it creates the character.
  uActCharacter(s32 id, s32 resId);
  ~uActCharacter() override = default;

  void move() override;
  void moveSecond() override;
  void moveThird() override;
  void requestAction(s32 action) override;
  void restartAction() override;

  // Stops every stream and SE the character owns; on every action change.
  virtual void stopActionSound();
  // The class's step over its own table (stepActionTable in the plain form).
  virtual void updateActionTable() = 0;
  virtual void onActionUpdated() {}
  virtual bool isTalkMotion() const { return (mFlags & (FLAG_TALK | FLAG_HOLD_BUSY)) != 0; }
  virtual bool isBlendMotionEnable() const { return true; }
  virtual void onMoveEnd() {}

  // The standard step: the records of the current and previous actions, the
  // phase choice on a change, then the record's handler or the default step.
  void stepActionTable(const ActionData* table, u32 count);
  void beginAction(const ActionData* current, const ActionData* previous);
  void stepAction(const ActionData* current, const ActionData* previous);
  static const ActionData* findAction(s32 action, const ActionData* table, u32 count);
  // Whether the main timeline is at its end; a looping one a step before it wraps.
  bool isActionMotionEnd() const;
  void updateAction();

  static uCharacter* getSceneCharacter(s32 id);
  // Drives a second character of the scene, unless its action already
  // changed this frame.
  static void setSceneCharacterAction(s32 id, s32 action);

  // The action whose motion is on screen: the previous one while its out
  // motion plays, else the current one.
  s32 getShownAction() const { return mActionPhase == PHASE_OUT ? mOutAction : mAction; }
  // An extra entry between the in motion and the loop: once the in motion
  // has ended and nothing was inserted yet (mExtraStep 0), the entry plays
  // and mExtraStep becomes 1. True when it started the entry.
  bool insertExtraMotion(s32 entry);
  // Shows or hides the listed parts of the model.
  void setParts(std::initializer_list<u32> parts, bool on);

  // Draw states for classes that cut one part of their model out of another.
  void setStencilWrite(cDraw* draw, u32 reference) const;
  static void setStencilMask(cDraw* draw);

  ActionMotion mActMotion;
  KxVector3 mActionOffset{0, 0, 0};
  s32 mIdleFrame = 0;
  s32 mDispRequest = 0;
  bool mTalkAsMain = false;
  bool mTalkSync = false;
  s32 mTalkState = TALK_NONE;
  s32 mTalkEndNo = -1;
  s32 mActionPhase = PHASE_LOOP_BEGIN;
  bool mInStarted = false;
  bool mLoopStarted = false;
  s32 mExtraStep = 0;
  s32 mOutAction = 0;
};

// Class number, the model id asked for (the table key) and the character id
// the class constructs with; they differ for alternative forms and costumes.
// X: a class with a table of its own; S: declared on its own below;
// C: a class on another member (costumes), which adds nothing but its ids.
#define KX_ACT_CHARACTER_CLASSES(X, S, C) \
  S(000, 1, 1) \
  S(001, 2, 2) \
  S(003, 4, 4) \
  X(010, 3, 1) \
  X(011, 12, 2) \
  S(013, 48, 4) \
  X(101, 6, 6) \
  S(102, 7, 7) \
  S(103, 8, 8) \
  X(104, 32, 32) \
  S(105, 10, 10) \
  S(106, 11, 11) \
  S(107, 50, 50) \
  S(108, 18, 18) \
  X(109, 51, 51) \
  X(110, 52, 52) \
  S(111, 82, 82) \
  X(112, 49, 49) \
  S(113, 53, 53) \
  S(114, 54, 54) \
  S(115, 55, 55) \
  S(116, 56, 56) \
  X(117, 45, 45) \
  S(118, 13, 13) \
  S(119, 14, 14) \
  X(122, 46, 46) \
  S(123, 16, 16) \
  X(124, 106, 106) \
  X(125, 107, 107) \
  X(126, 108, 108) \
  X(152, 84, 84) \
  S(155, 87, 87) \
  X(157, 90, 90) \
  S(201, 23, 23) \
  S(202, 25, 25) \
  S(203, 26, 26) \
  X(204, 27, 27) \
  X(205, 57, 57) \
  S(206, 28, 28) \
  S(207, 30, 30) \
  S(208, 31, 31) \
  X(210, 33, 33) \
  S(211, 34, 34) \
  X(212, 35, 35) \
  X(213, 36, 36) \
  S(214, 37, 37) \
  X(216, 39, 39) \
  X(217, 58, 58) \
  X(218, 41, 41) \
  X(219, 42, 42) \
  X(220, 43, 43) \
  S(221, 59, 59) \
  X(222, 44, 44) \
  X(224, 61, 61) \
  S(225, 62, 62) \
  X(226, 63, 63) \
  X(227, 64, 64) \
  X(228, 65, 65) \
  S(231, 112, 112) \
  X(304, 67, 67) \
  X(313, 74, 74) \
  X(314, 92, 92) \
  X(317, 75, 75) \
  C(318, 76, 76, 317) \
  C(320, 77, 77, 317) \
  C(321, 78, 78, 317) \
  X(400, 94, 94) \
  X(401, 95, 95) \
  S(402, 96, 96) \
  X(403, 97, 97) \
  X(404, 98, 98) \
  X(451, 81, 81) \
  C(720, 126, 1, 000) \
  C(721, 127, 2, 001) \
  C(722, 128, 4, 003) \
  C(723, 129, 1, 010) \
  C(724, 130, 2, 011) \
  C(725, 131, 4, 013) \
  C(726, 132, 13, 118) \
  C(730, 133, 1, 000) \
  C(731, 134, 2, 001) \
  C(732, 135, 4, 003) \
  C(733, 136, 1, 010) \
  C(734, 137, 2, 011) \
  C(735, 138, 4, 013) \
  C(736, 139, 13, 118) \
  X(993, 91, 91) \
  X(995, 111, 111)

#define KX_ACT_CHARACTER_DECLARE(Number, ResId, Id)                        \
  class uActCharacter##Number : public uActCharacter {                     \
    KX_DECLARE_DTI(uActCharacter##Number)                                  \
   public:                                                                 \
    uActCharacter##Number() : uActCharacter(Id, ResId) {}                  \
    void updateActionTable() override;                                     \
                                                                           \
   protected:                                                              \
    uActCharacter##Number(s32 id, s32 resId) : uActCharacter(id, resId) {} \
  };
#define KX_ACT_CHARACTER_SKIP(Number, ResId, Id)
#define KX_ACT_CHARACTER_SKIP_DERIVED(Number, ResId, Id, Parent)
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_DECLARE, KX_ACT_CHARACTER_SKIP, KX_ACT_CHARACTER_SKIP_DERIVED)

// The playable characters and the gadget: handlers on some actions and work
// of their own after the standard step (uActCharacterMain.cpp).
#define KX_ACT_CHARACTER_MAIN(Number, ResId, Id)                           \
  uActCharacter##Number() : uActCharacter(Id, ResId) {}                    \
  void updateActionTable() override;                                       \
                                                                           \
 protected:                                                                \
  uActCharacter##Number(s32 id, s32 resId) : uActCharacter(id, resId) {}   \
                                                                           \
 public:

// Character 1: after action 10 or 11 a transition replaces the in motion of
// 9, and standing idle in 9 plays a variation now and then.
class uActCharacter000 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter000)
 public:
  KX_ACT_CHARACTER_MAIN(000, 1, 1)
  void onAction9();
};

// Character 13 stands like character 1.
class uActCharacter118 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter118)
 public:
  KX_ACT_CHARACTER_MAIN(118, 13, 13)
  void onAction9();
};

// Character 2: between actions 6 and 7 no in motion plays; action 15 may
// add an extra motion before its loop.
class uActCharacter001 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter001)
 public:
  KX_ACT_CHARACTER_MAIN(001, 2, 2)
  void onAction6Or7();
  void onAction15();
};

// Character 4 carries the gadget (character 87): its actions give the
// gadget its actions, the face pattern, facing and an offset.
class uActCharacter003 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter003)
 public:
  KX_ACT_CHARACTER_MAIN(003, 4, 4)
  void onAction14Or15();
  void onAction16();
  void onAction23();
};

// Character 4's other form (model 48).
class uActCharacter013 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter013)
 public:
  KX_ACT_CHARACTER_MAIN(013, 48, 4)
  void onAction66();
};

// The gadget: follows character 4 and shows only while the in motion of its
// action 1 plays.
class uActCharacter155 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter155)
 public:
  KX_ACT_CHARACTER_MAIN(155, 87, 87)
  void onHide();
  void onAction1();
};
#undef KX_ACT_CHARACTER_MAIN

// Character 30 wears one of four part pairs, chosen by story flags that the
// script and a special-mode screen select.
class uActCharacter207 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter207)
 public:
  uActCharacter207() : uActCharacter(30, 30) {}
  void updateActionTable() override;
  // The two flag sets change places at the loop of 72; parts by them.
  void onMoveEnd() override;
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;
  // Sets system flag n (0-3) of set 0 (flags 94-97) or of any other set
  // (98-101) and clears the other three; n of 4 or more clears all four.
  static void selectPartsFlag(s32 set, s32 n);
};

// ---- the supporting characters with work of their own (uActCharacterSupport.cpp)

#define KX_ACT_CHARACTER_SUPPORT(Number, ResId, Id)                        \
  uActCharacter##Number() : uActCharacter(Id, ResId) {}                    \
  void updateActionTable() override;                                       \
                                                                           \
 protected:                                                                \
  uActCharacter##Number(s32 id, s32 resId) : uActCharacter(id, resId) {}   \
                                                                           \
 public:

// Character 7: an extra motion in action 4; action 5 plays a sequence of
// its own before its loop.
class uActCharacter102 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter102)
 public:
  KX_ACT_CHARACTER_SUPPORT(102, 7, 7)
  void onAction4();
  void onAction5();
};

// Character 8: an extra motion and a transition between actions 67 and 68.
class uActCharacter103 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter103)
 public:
  KX_ACT_CHARACTER_SUPPORT(103, 8, 8)
  void onAction67Or68();
};

// Character 10: extra motions in 74 and 75; stands higher at position 9.
class uActCharacter105 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter105)
 public:
  KX_ACT_CHARACTER_SUPPORT(105, 10, 10)
  void adjustPosition(s32 type, KxVector3* offset, KxVector3* scale, f32* tilt) override;
  void onAction74();
  void onAction75();
};

// Character 11: extra motions in 68 and 70.
class uActCharacter106 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter106)
 public:
  KX_ACT_CHARACTER_SUPPORT(106, 11, 11)
  void onExtraAction();
};

// Character 50: transition motions between actions 0 to 3; parts, a
// material's speed and the pattern by action and story flags; one part cut
// out of another through the stencil.
class uActCharacter107 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter107)
 public:
  KX_ACT_CHARACTER_SUPPORT(107, 50, 50)
  void onPose();
  void onMoveEnd() override;
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;
  void onDrawPrimitive(cDraw* draw, nDraw::Material* material, const void* primitive) override;
  u32 getPrimitivePriority(const void* primitive) override;
};

// Character 18: transition motions between its four poses, a height of its
// own and parts by a story flag.
class uActCharacter108 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter108)
 public:
  KX_ACT_CHARACTER_SUPPORT(108, 18, 18)
  void onPose();
  void onMoveEnd() override;
};

// Character 82, the object that character 14 holds: it rides on a joint of
// character 14 (or 6) and hides itself by a story flag.
class uActCharacter111 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter111)
 public:
  KX_ACT_CHARACTER_SUPPORT(111, 82, 82)
  void setup() override;
  void onAction2();
  void onAction3();
  void onAction4();
  void onAction5();
  void onAction6();
  // Rides on joint j of the scene's character c; without c there is no parent.
  void attachTo(s32 c, s32 joint);
  // Leaves the parent for c's stage position; false without c.
  bool detachTo(s32 c);
};

// Character 53: a talk-end entry, parts and pattern by a story flag, and
// parts cut out of others through the stencil.
class uActCharacter113 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter113)
 public:
  KX_ACT_CHARACTER_SUPPORT(113, 53, 53)
  void onAction73();
  void onMoveEnd() override;
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;
  void onDrawPrimitive(cDraw* draw, nDraw::Material* material, const void* primitive) override;
};

// Character 54: a talk-end entry and a priority for one translucent material.
class uActCharacter114 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter114)
 public:
  KX_ACT_CHARACTER_SUPPORT(114, 54, 54)
  void onAction72();
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;
};

// Character 55: part 3 by a story flag.
class uActCharacter115 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter115)
 public:
  KX_ACT_CHARACTER_SUPPORT(115, 55, 55)
  void onMoveEnd() override;
};

// Character 56: no blend in the in motion of 70 from elsewhere; parts by a
// story flag.
class uActCharacter116 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter116)
 public:
  KX_ACT_CHARACTER_SUPPORT(116, 56, 56)
  bool isBlendMotionEnable() const override;
  void onMoveEnd() override;
};

// Character 14: nine handlers, story flag 21 and the object it holds
// (character 82).
class uActCharacter119 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter119)
 public:
  KX_ACT_CHARACTER_SUPPORT(119, 14, 14)
  void onAction1();
  void onAction2();
  void onAction3();
  void onAction4();
  void onAction9();
  void onAction11();
  void onAction12();
  void onAction13();
  void onAction39();
  void onMoveEnd() override;
};

// Character 16: an extra motion in 71, marked by a field of its own.
class uActCharacter123 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter123)
 public:
  KX_ACT_CHARACTER_SUPPORT(123, 16, 16)
  void onAction71();
  s32 mMarker = 0;
};
#undef KX_ACT_CHARACTER_SUPPORT

// ---- the supporting characters 23 to 112 with work of their own (uActCharacter2xx.cpp)

#define KX_ACT_CHARACTER_SUPPORT(Number, ResId, Id)                        \
  uActCharacter##Number() : uActCharacter(Id, ResId) {}                    \
  void updateActionTable() override;                                       \
                                                                           \
 protected:                                                                \
  uActCharacter##Number(s32 id, s32 resId) : uActCharacter(id, resId) {}   \
                                                                           \
 public:

// Character 23: in the loop of action 72 the talking entry takes the main layer.
class uActCharacter201 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter201)
 public:
  KX_ACT_CHARACTER_SUPPORT(201, 23, 23)
};

// Character 25: part 3 by a story flag.
class uActCharacter202 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter202)
 public:
  KX_ACT_CHARACTER_SUPPORT(202, 25, 25)
  void onMoveEnd() override;
};

// Character 26: one of four part sets chosen at random, part variants in
// 68 to 70, a new set in 82, a repeating SE in 84 and parts by a story flag.
class uActCharacter203 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter203)
 public:
  KX_ACT_CHARACTER_SUPPORT(203, 26, 26)
  static constexpr s32 SE_KIND = 57, SE_NO = 17;
  static constexpr f32 SE_INTERVAL = 140.0f;
  void setup() override;
  void onVariant();
  void onAction82();
  void onMoveEnd() override;
  s32 mPartVariant = -1;
  s32 mRandomSet = 0;
  f32 mSeTimer = 0.0f;
};

// Character 28: blend layer 1 follows the main layer's frame in action 69.
class uActCharacter206 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter206)
 public:
  KX_ACT_CHARACTER_SUPPORT(206, 28, 28)
};

// Character 31: part sets by a story flag.
class uActCharacter208 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter208)
 public:
  KX_ACT_CHARACTER_SUPPORT(208, 31, 31)
  void onMoveEnd() override;
};

// Character 34: story flags set at the first loop end of 70 to 73, parts by
// them, and parts cut out of others through the stencil.
class uActCharacter211 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter211)
 public:
  KX_ACT_CHARACTER_SUPPORT(211, 34, 34)
  void onLoopFlag();
  void onMoveEnd() override;
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;
  void onDrawPrimitive(cDraw* draw, nDraw::Material* material, const void* primitive) override;
  u32 getPrimitivePriority(const void* primitive) override;
};

// Character 37: story flags by action and parts by their level.
class uActCharacter214 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter214)
 public:
  KX_ACT_CHARACTER_SUPPORT(214, 37, 37)
  void onMoveEnd() override;
};

// Character 59 rides on another character: parented to a joint of
// character 23, or following a joint of character 7 by position.
class uActCharacter221 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter221)
 public:
  KX_ACT_CHARACTER_SUPPORT(221, 59, 59)
  // Action, character ridden, joint, its part hidden (-1 none), by matrix.
  struct RideRow {
    s32 action, id, joint, part, byMatrix;
  };
  void setup() override;
  // After the characters it rides on.
  u32 getDefaultLine() const override { return DEFAULT_LINE + 1; }
  void ride();
  void syncFrame();
  cUnitRef<uCharacter> mpFollow;
  const RideRow* mpRide = nullptr;
};

// Character 62: SEs 0, 1 and 4 of its kind follow its main motion and live
// on over action changes.
class uActCharacter225 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter225)
 public:
  KX_ACT_CHARACTER_SUPPORT(225, 62, 62)
  static constexpr s32 SE_KIND = 93;
  void stopActionSound() override;
  void onActionUpdated() override;
  s32 mSoundState = 0;
  f32 mSoundTimer = 0.0f;
};

// Character 112: an extra motion in action 67.
class uActCharacter231 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter231)
 public:
  KX_ACT_CHARACTER_SUPPORT(231, 112, 112)
  void onAction67();
};

// Character 96: part 3 by a story flag.
class uActCharacter402 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter402)
 public:
  KX_ACT_CHARACTER_SUPPORT(402, 96, 96)
  void onMoveEnd() override;
};
#undef KX_ACT_CHARACTER_SUPPORT

// Registered with a table, but no model id chooses it: asking for 110 gives a
// plain character.
KX_ACT_CHARACTER_DECLARE(229, 110, 110)

#define KX_ACT_CHARACTER_DECLARE_DERIVED(Number, ResId, Id, Parent) \
  class uActCharacter##Number : public uActCharacter##Parent {       \
    KX_DECLARE_DTI(uActCharacter##Number)                            \
   public:                                                           \
    uActCharacter##Number() : uActCharacter##Parent(Id, ResId) {}    \
  };
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_SKIP, KX_ACT_CHARACTER_SKIP, KX_ACT_CHARACTER_DECLARE_DERIVED)
#undef KX_ACT_CHARACTER_DECLARE_DERIVED
#undef KX_ACT_CHARACTER_SKIP_DERIVED
#undef KX_ACT_CHARACTER_SKIP
#undef KX_ACT_CHARACTER_DECLARE

// The classes by model id, in the order the unit hub searches them.
struct ActCharacterClass {
  s32 id;
  const KxDTI* dti;
};
constexpr u32 ACT_CHARACTER_CLASS_NUM = 88;
extern const ActCharacterClass gActCharacterClass[ACT_CHARACTER_CLASS_NUM];
