#include "game/character/uActCharacter.h"

#include "game/framework/sAppFlag.h"

// Never created itself: only its subclasses are.
KX_DEFINE_DTI(uActCharacter, uCharacter, KX_DTI_ABSTRACT);

#define KX_ACT_CHARACTER_DEFINE(Number, ResId, Id) KX_DEFINE_DTI(uActCharacter##Number, uActCharacter, 0);
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_DEFINE, KX_ACT_CHARACTER_DEFINE)
#undef KX_ACT_CHARACTER_DEFINE

void uActCharacter207::selectPartsFlag(s32 set, s32 n) {
  sAppFlag* flags = sAppFlag::get();
  if (!flags) return;
  const u32 first = set == 0 ? 94 : 98;
  for (s32 i = 0; i < 4; ++i) {
    if (i == n) flags->onFlag(0, first + i);
    else flags->offFlag(0, first + i);
  }
}

const ActCharacterClass gActCharacterClass[ACT_CHARACTER_CLASS_NUM] = {
#define KX_ACT_CHARACTER_ROW(Number, ResId, Id) {ResId, &uActCharacter##Number::DTI},
    KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_ROW, KX_ACT_CHARACTER_ROW)
#undef KX_ACT_CHARACTER_ROW
};
