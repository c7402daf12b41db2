#pragma once
// The court record's item tables: every evidence item and person file the
// player can hold. Held lists keep only ids; an id is a row of its table.
// Texts lie in message files a row names by path and index; pictures are
// textures named by path. Empty rows hold empty paths and zeros.
#include <cstdio>
#include <string>

#include "engine/core/KxTypes.h"

namespace nCourtItem {

constexpr u32 EVIDENCE_NUM = 248;
constexpr u32 PROFILE_NUM = 174;
// Rows past these are empty.
constexpr u32 EVIDENCE_DEFINED = 236;
constexpr u32 PROFILE_DEFINED = 120;
constexpr u32 DETAIL_WORDS = 4;

struct EvidenceRow {
  const char* nameFile;
  s32 nameIndex;
  const char* captionFile;
  s32 captionIndex;
  const char* pictureHQ;  // "_BM_NOMIP_HQ"
  const char* picture;    // "_NOMIP"
  u32 detail[DETAIL_WORDS];
};

struct ProfileRow {
  const char* nameFile;
  s32 nameIndex;
  const char* captionFile;
  s32 captionIndex;
  const char* pictureHQ;
  const char* picture;
  const char* ageFile;
  s32 ageIndex;
};

// A detail word: kind in bits 28-30, id in the others.
enum : u32 { DETAIL_NONE = 0, DETAIL_TEXTCUT = 1, DETAIL_EVENTCUT = 2, DETAIL_MOVIE = 4 };
constexpr u32 detailKind(u32 word) { return (word >> 28) & 7u; }
constexpr u32 detailId(u32 word) { return word & ~(7u << 28); }
constexpr u32 makeDetail(u32 kind, u32 id) { return (kind & 7u) << 28 | detailId(id); }

// An id past its table gives the empty row.
const EvidenceRow& evidence(s32 id);
const ProfileRow& profile(s32 id);

// Details are used from the first word on: the leading non-zero words.
u32 getDetailNum(const EvidenceRow& row);
inline u32 getDetailNum(s32 id) { return getDetailNum(evidence(id)); }

// Whether an id names a row of its kind's table (kind 0 evidence, else a person file).
inline bool isItem(s32 kind, s32 id) { return id >= 0 && u32(id) < (kind == 0 ? EVIDENCE_NUM : PROFILE_NUM); }
// Whether the row holds an item (the empty rows do not).
inline bool isDefined(s32 kind, s32 id) {
  return id >= 0 && u32(id) < (kind == 0 ? EVIDENCE_DEFINED : PROFILE_DEFINED);
}

// The row's picture ("_NOMIP"); empty for an empty row or an id off the table.
const char* getPicturePath(s32 kind, s32 id);

enum eText : s32 { TEXT_NAME = 0, TEXT_CAPTION = 1, TEXT_AGE = 2 };
// Loads the row's message file (through the language rewrite), copies the
// message and releases the file. False and an empty text when the row has
// no such file, the file is missing or lacks the index; an empty path is
// never requested. The age exists for person files only and is read only in
// language 1.
bool getText(s32 kind, s32 id, eText which, std::string& out);

// The thumbnail's small picture; false (and an empty path) for an id past its table.
inline bool getSmallPicturePath(s32 kind, s32 id, char* out, u32 size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  if (!isItem(kind, id)) return false;
  std::snprintf(out, size, kind == 0 ? "UI\\8_evi\\tex\\evi%03d_s" : "UI\\8_evi\\tex\\prof%03d_s", id);
  return true;
}

}  // namespace nCourtItem
