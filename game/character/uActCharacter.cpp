#include "game/character/uActCharacter.h"

// Never created itself: only its subclasses are.
KX_DEFINE_DTI(uActCharacter, uCharacter, KX_DTI_ABSTRACT);

#define KX_ACT_CHARACTER_DEFINE(Number, ResId, Id) KX_DEFINE_DTI(uActCharacter##Number, uActCharacter, 0);
KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_DEFINE)
#undef KX_ACT_CHARACTER_DEFINE

const ActCharacterClass gActCharacterClass[ACT_CHARACTER_CLASS_NUM] = {
#define KX_ACT_CHARACTER_ROW(Number, ResId, Id) {ResId, &uActCharacter##Number::DTI},
    KX_ACT_CHARACTER_CLASSES(KX_ACT_CHARACTER_ROW)
#undef KX_ACT_CHARACTER_ROW
};
