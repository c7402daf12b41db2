#pragma once
// Writes fingerprint files ("fng") as the reader expects them: the 80-byte
// header with its nine tuning words, the print and profile index tables, the
// zero words that round the tables to 16 bytes, then the 312-byte print and
// 296-byte profile records (object headers, texture slots and reserved bytes
// zero). A field can be given wrong for the bad-file tables: the magic, the
// version, any count, a path without its zero; index entries are written as
// given, so one can name a record that is not there.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct FngPrint {
  std::string path;  // the print image; empty = none
  s32 hitId = -1;
  f32 x = 0.0f, y = 0.0f;
  bool change = false;
  bool tuto = false;
  u32 profId = 0;
  u32 changeId = 0;
  u32 pixNum = 0;
};

struct FngProfile {
  bool set = true;
  u32 profId = 0;
  std::string path;
};

class FngBuilder {
 public:
  u32 magic = 0x00474E46;
  u32 version = 0x15102700;
  f32 updateRange = 10.0f, updateRangeSub = 30.0f, cameraZ = 180.0f, panSpeed = 1.0f;
  s32 startMotion = -1;
  u32 powderNum = 10000;
  s32 powderFew = 5000, powderSome = 2000, powderMin = 200;
  std::vector<FngPrint> prints;
  std::vector<FngProfile> profiles;
  // Record numbers in offering order; empty = every record in stored order.
  std::vector<u32> printIndex, profileIndex;

  // Counts written instead of the true ones; the tables and records written
  // are those given.
  std::optional<u32> printIndexNumField, profileIndexNumField, printNumField, profileNumField;
  // The path field of this print or profile record filled to its end with no zero.
  std::optional<u32> unterminatedPrint, unterminatedProfile;

  std::vector<u8> build() const;

  // The index tables as build() writes them.
  std::vector<u32> writtenPrintIndex() const;
  std::vector<u32> writtenProfileIndex() const;
  // Where build() puts print record n and profile record n.
  u64 printOffset(u32 n) const;
  u64 profileOffset(u32 n) const;
};

}  // namespace kxtest
