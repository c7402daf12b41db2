/*
 * Expands the shared class list twice, keeping type records and the id table in step.
 */
#include "game/character/uChrClasses.h"

#define KX_CHR_DEFINE(Name, Id) KX_DEFINE_DTI(Name, uCharacter, 0);
KX_CHR_CLASSES(KX_CHR_DEFINE)
#undef KX_CHR_DEFINE

const KxDTI* const gChrClass[CHR_CLASS_NUM] = {
#define KX_CHR_ROW(Name, Id) &Name::DTI,
    KX_CHR_CLASSES(KX_CHR_ROW)
#undef KX_CHR_ROW
};
