/*
 * Maps character ids between their base, alternate and costume forms with constant tables, and
 * tests which class an id or stage position belongs to. An id without a mapping comes back
 * unchanged, so the mapping functions also take characters that have no other form. The answers
 * that vary during play come from elsewhere: the need for alternates from the current scene, its
 * layout and a system flag, the chosen costume from the system save data. Without those objects
 * the results are no alternate, costume 0 and the camera as given.
 */
#include "game/character/CharacterId.h"

#include <algorithm>
#include <iterator>

#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFlag.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"

namespace {

// The base form stands first and its alternate second. No id occurs in two pairs, so a search from
// either side has one answer.
constexpr s32 kAlternatePairs[][2] = {{1, 3},     {2, 12},    {4, 48},    {126, 129}, {128, 131},
                                      {127, 130}, {133, 136}, {135, 138}, {134, 137}};
// Base id, then costumes 0, 1 and 2.
constexpr s32 kCostumes[][4] = {{1, 1, 126, 133},   {3, 3, 129, 136},   {2, 2, 127, 134},  {12, 12, 130, 137},
                                {4, 4, 128, 135},   {48, 48, 131, 138}, {13, 13, 132, 139}};
constexpr s32 kFamily1[] = {1, 3, 13, 126, 129, 132, 133, 136, 139};
constexpr s32 kFamily2[] = {2, 12, 127, 130, 134, 137};
constexpr s32 kFamily4[] = {4, 48, 128, 131, 135, 138};
// These are the second members of kAlternatePairs; a pair added there needs its alternate here
// too.
constexpr s32 kAlternates[] = {3, 129, 136, 12, 130, 137, 48, 131, 138};
constexpr s32 kSubLine[] = {82, 85, 87, 89};
constexpr s32 kAlternatePositions[] = {3, 15, 16, 17, 18, 19, 20, 21};
constexpr u32 kSysFlagNoAlternate = 117;

// ids and pairs are filled from the front and zero after that; idNum and pairNum keep the searches
// out of the zero tail, where an id of 0 would match.
struct CameraSwap {
  s32 position;
  s32 ids[4];
  u32 idNum;
  s32 pairs[5][2];
  u32 pairNum;
};
constexpr CameraSwap kCameraSwaps[] = {
    {0, {14}, 1, {{30, 68}, {9, 69}}, 2},
    {1, {14}, 1, {{15, 115}, {16, 116}, {40, 117}}, 3},
    {2, {13, 50, 51, 46}, 4, {{9, 39}, {16, 40}, {14, 41}, {10, 42}, {66, 67}}, 5},
};

template <size_t N>
bool contains(const s32 (&set)[N], s32 id) {
  return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

// Rows are found by uncostumed id, alternates included. A costume id such as 126 has no row, so it
// is never dressed again.
const s32* costumeRow(s32 id) {
  for (const auto& row : kCostumes)
    if (row[0] == id) return row;
  return nullptr;
}

// The save data's costume byte of a family: 0 for character 1 and 13, 1 for
// character 2, 2 for character 4; -1 for every other id.
s32 costumeSlot(s32 id) {
  if (id == 1 || id == 13) return 0;
  if (id == 2) return 1;
  if (id == 4) return 2;
  return -1;
}

const uScene* currentScene() {
  const sScenario* scenario = sScenario::get();
  return scenario ? scenario->getScene() : nullptr;
}

}  // namespace

bool isPlayable1Family(s32 id) { return contains(kFamily1, id); }
bool isPlayable2Family(s32 id) { return contains(kFamily2, id); }
bool isPlayable4Family(s32 id) { return contains(kFamily4, id); }
bool isPlayableCharacter(s32 id) { return isPlayable1Family(id) || isPlayable2Family(id) || isPlayable4Family(id); }
bool isSubLineCharacter(s32 id) { return contains(kSubLine, id); }
// 126 to 132 are the costume 1 ids and 133 to 139 the costume 2 ids, 7 apart for the same
// character form.
bool isCostumeCharacter(s32 id) { return id >= 126 && id <= 139; }
bool isAlternateCharacter(s32 id) { return contains(kAlternates, id); }

bool needsAlternateForm(s32 positionType) {
  const uScene* scene = currentScene();
  const uAppLayout* layout = scene ? scene->getLayout() : nullptr;
  if (!layout) return false;
  const sAppFlag* flags = sAppFlag::get();
  // The flag lifts only this rule: layouts 3 and 7 and the listed positions need the alternate
  // even while it is set. A missing flag system counts as the flag being clear.
  if (layout->mType != 0 && !(flags && flags->isFlag(0, kSysFlagNoAlternate))) return true;
  if (scene->mLayoutNo == 3 || scene->mLayoutNo == 7) return true;
  return contains(kAlternatePositions, positionType);
}

s32 getPairedCharacterId(s32 id) {
  for (const auto& pair : kAlternatePairs)
    if (pair[0] == id) return pair[1];
  return id;
}

s32 getAlternateCharacterId(s32 id, s32 positionType) {
  return needsAlternateForm(positionType) ? getPairedCharacterId(id) : id;
}

s32 getSwappedCharacterId(s32 id) {
  for (const auto& pair : kAlternatePairs) {
    if (pair[0] == id) return pair[1];
    if (pair[1] == id) return pair[0];
  }
  return id;
}

s32 getBaseCharacterId(s32 id) {
  // 132 and 139 give 13, not 1, although isPlayable1Family accepts them.
  if (id == 3 || id == 126 || id == 129 || id == 133 || id == 136) return 1;
  if (id == 12 || id == 127 || id == 130 || id == 134 || id == 137) return 2;
  if (id == 48 || id == 128 || id == 131 || id == 135 || id == 138) return 4;
  if (id == 132 || id == 139) return 13;
  return id;
}

s32 getCostumeCharacterId(s32 id) {
  // The family number is looked up instead of the id because costumeSlot knows no alternates. For
  // id 3 with saved costume 2, the family is 1, the slot 0 and the row {3, 3, 129, 136}, which
  // gives 136.
  const s32 family = isPlayable1Family(id) ? 1 : isPlayable2Family(id) ? 2 : isPlayable4Family(id) ? 4 : 0;
  const u8 costume = family ? getCostumeNo(family) : 0;
  const s32* row = costumeRow(id);
  if (!row) return id;
  return row[1 + (costume <= 2 ? costume : 0)];
}

s32 getCostumeVariantId(s32 id, s32 variant) {
  const s32* row = costumeRow(id);
  if (!row) return id;
  return row[1 + (variant >= 0 && variant <= 2 ? variant : 0)];
}

s32 getPlayableIdBySlot(s32 slot) { return slot == 2 ? 4 : slot == 1 ? 2 : 1; }
bool isCameraRelativePosition(s32 positionType) { return positionType >= 40 && positionType <= 46; }
bool isClosePosition(s32 positionType) {
  return (positionType >= 6 && positionType <= 9) || isCameraRelativePosition(positionType);
}

s32 getSwappedCameraId(s32 camera, s32 position) {
  const uScene* scene = currentScene();
  if (!scene || position < 0 || position > 2) return camera;
  const uCharacter* standing = scene->getCharacterByPosition(position);
  if (!standing) return camera;
  // With character 14 at position 1, camera 16 becomes 116; a camera without a pair, or another
  // character standing there, keeps the camera.
  for (const CameraSwap& swap : kCameraSwaps) {
    if (swap.position != position) continue;
    if (std::find(swap.ids, swap.ids + swap.idNum, standing->mId) == swap.ids + swap.idNum) return camera;
    for (u32 i = 0; i < swap.pairNum; ++i)
      if (swap.pairs[i][0] == camera) return swap.pairs[i][1];
  }
  return camera;
}

void setCostumeNo(s32 id, u8 costume) {
  const s32 slot = costumeSlot(id);
  // Ids without a slot, such as 3, are ignored. The costume is not range-checked here;
  // getCostumeCharacterId treats a value above 2 as costume 0.
  if (sAppSaveData* save = sAppSaveData::get(); save && slot >= 0) save->setCostumeNo(u32(slot), costume);
}

u8 getCostumeNo(s32 id) {
  const s32 slot = costumeSlot(id);
  const sAppSaveData* save = sAppSaveData::get();
  return save && slot >= 0 ? save->getCostumeNo(u32(slot)) : 0;
}
