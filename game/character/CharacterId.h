#pragma once
// Character ids: the families of the three playable characters with their
// alternate forms and costume variants, the costume the player chose (kept
// in the system save data), and the id and stage-position class tests that
// the scene applies when it creates a character.
#include "engine/core/KxTypes.h"

bool isPlayableCharacter(s32 id);
bool isPlayable1Family(s32 id);
bool isPlayable2Family(s32 id);
bool isPlayable4Family(s32 id);
// The ids that the unit hub puts on the second character line.
bool isSubLineCharacter(s32 id);
bool isCostumeCharacter(s32 id);
bool isAlternateCharacter(s32 id);
// The alternate form of the id while the scene needs alternate forms.
s32 getAlternateCharacterId(s32 id, s32 positionType);
bool needsAlternateForm(s32 positionType);
s32 getPairedCharacterId(s32 id);
// Either member of an alternate pair gives the other.
s32 getSwappedCharacterId(s32 id);
s32 getBaseCharacterId(s32 id);
// The model of the costume the player chose for the id's family.
s32 getCostumeCharacterId(s32 id);
s32 getCostumeVariantId(s32 id, s32 variant);
s32 getPlayableIdBySlot(s32 slot);
bool isCameraRelativePosition(s32 positionType);
bool isClosePosition(s32 positionType);
// The layout's camera swapped for the character that stands at position 0-2.
s32 getSwappedCameraId(s32 camera, s32 position);
// The joint at which the effect system places effects on a character.
inline s32 getEffectJointNo() { return 4; }
void setCostumeNo(s32 id, u8 costume);
u8 getCostumeNo(s32 id);
