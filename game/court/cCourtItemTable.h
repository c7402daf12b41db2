#pragma once
// The court record's item tables as far as other GUIs read them: the small
// picture of an evidence item or a person file.
// Not yet: the tables' 64-byte records; the path is made from the id.
#include <cstdio>

#include "engine/core/KxTypes.h"

namespace nCourtItem {

constexpr u32 EVIDENCE_NUM = 248;
constexpr u32 PROFILE_NUM = 174;

// Whether an id names a row of its kind's table (kind 0 evidence, else a person file).
inline bool isItem(s32 kind, s32 id) { return id >= 0 && u32(id) < (kind == 0 ? EVIDENCE_NUM : PROFILE_NUM); }

// The item's small picture; false (and an empty path) for an id past its table.
inline bool getSmallPicturePath(s32 kind, s32 id, char* out, u32 size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!isItem(kind, id)) return false;
  std::snprintf(out, size, kind == 0 ? "UI\\8_evi\\tex\\evi%03d_s" : "UI\\8_evi\\tex\\prof%03d_s", id);
  return true;
}

}  // namespace nCourtItem
