#pragma once
// Characters that act through an action table, and one class for each
// character model that has such a table.
// Not yet: the action tables, the in, loop and out motions and the talking
// layer; each class is its character constructed with its two ids.
#include "game/character/uCharacter.h"

class uActCharacter : public uCharacter {
  KX_DECLARE_DTI(uActCharacter)
 public:
  uActCharacter(s32 id, s32 resId) : uCharacter(id, resId) {}
};

// Class number, the model id asked for (the table key) and the character id
// the class constructs with; they differ for alternative forms and costumes.
// S marks a class declared on its own below.
#define KX_ACT_CHARACTER_CLASSES(X, S) \
  X(000, 1, 1) \
  X(010, 3, 1) \
  X(001, 2, 2) \
  X(011, 12, 2) \
  X(003, 4, 4) \
  X(013, 48, 4) \
  X(101, 6, 6) \
  X(102, 7, 7) \
  X(103, 8, 8) \
  X(104, 32, 32) \
  X(105, 10, 10) \
  X(106, 11, 11) \
  X(107, 50, 50) \
  X(108, 18, 18) \
  X(109, 51, 51) \
  X(110, 52, 52) \
  X(111, 82, 82) \
  X(112, 49, 49) \
  X(113, 53, 53) \
  X(114, 54, 54) \
  X(115, 55, 55) \
  X(116, 56, 56) \
  X(117, 45, 45) \
  X(118, 13, 13) \
  X(119, 14, 14) \
  X(122, 46, 46) \
  X(123, 16, 16) \
  X(124, 106, 106) \
  X(125, 107, 107) \
  X(126, 108, 108) \
  X(152, 84, 84) \
  X(155, 87, 87) \
  X(157, 90, 90) \
  X(201, 23, 23) \
  X(202, 25, 25) \
  X(203, 26, 26) \
  X(204, 27, 27) \
  X(205, 57, 57) \
  X(206, 28, 28) \
  S(207, 30, 30) \
  X(208, 31, 31) \
  X(210, 33, 33) \
  X(211, 34, 34) \
  X(212, 35, 35) \
  X(213, 36, 36) \
  X(214, 37, 37) \
  X(216, 39, 39) \
  X(217, 58, 58) \
  X(218, 41, 41) \
  X(219, 42, 42) \
  X(220, 43, 43) \
  X(221, 59, 59) \
  X(222, 44, 44) \
  X(224, 61, 61) \
  X(225, 62, 62) \
  X(226, 63, 63) \
  X(227, 64, 64) \
  X(228, 65, 65) \
  X(231, 112, 112) \
  X(304, 67, 67) \
  X(313, 74, 74) \
  X(314, 92, 92) \
  X(317, 75, 75) \
  X(318, 76, 76) \
  X(320, 77, 77) \
  X(321, 78, 78) \
  X(400, 94, 94) \
  X(401, 95, 95) \
  X(402, 96, 96) \
  X(403, 97, 97) \
  X(404, 98, 98) \
  X(451, 81, 81) \
  X(720, 126, 1) \
  X(721, 127, 2) \
  X(722, 128, 4) \
  X(723, 129, 1) \
  X(724, 130, 2) \
  X(725, 131, 4) \
  X(726, 132, 13) \
  X(730, 133, 1) \
  X(731, 134, 2) \
  X(732, 135, 4) \
  X(733, 136, 1) \
  X(734, 137, 2) \
  X(735, 138, 4) \
  X(736, 139, 13) \
  X(993, 91, 91) \
  X(995, 111, 111)

#define KX_ACT_CHARACTER_DECLARE(Number, ResId, Id)        \
  class uActCharacter##Number : public uActCharacter {     \
    KX_DECLARE_DTI(uActCharacter##Number)                  \
   public:                                                 \
    uActCharacter##Number() : uActCharacter(Id, ResId) {}  \
  };
#define KX_ACT_CHARACTER_SKIP(Number, ResId, Id)
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_DECLARE, KX_ACT_CHARACTER_SKIP)
#undef KX_ACT_CHARACTER_SKIP
#undef KX_ACT_CHARACTER_DECLARE

// Character 30 wears one of four part pairs, chosen by story flags that the
// script and a special-mode screen select.
class uActCharacter207 : public uActCharacter {
  KX_DECLARE_DTI(uActCharacter207)
 public:
  uActCharacter207() : uActCharacter(30, 30) {}
  // Sets system flag n (0-3) of set 0 (flags 94-97) or of any other set
  // (98-101) and clears the other three; n of 4 or more clears all four.
  static void selectPartsFlag(s32 set, s32 n);
};

// The classes by model id, in the order the unit hub searches them.
struct ActCharacterClass {
  s32 id;
  const KxDTI* dti;
};
constexpr u32 ACT_CHARACTER_CLASS_NUM = 88;
extern const ActCharacterClass gActCharacterClass[ACT_CHARACTER_CLASS_NUM];
