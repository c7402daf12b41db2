/*
 * Sizes the file with the layout functions of nFinger, zero-fills it, then writes each field at
 * its absolute offset. The index tables lie ahead of the records and so decide where those begin;
 * printOffset and profileOffset start from the same written tables that build uses. Count
 * overrides reach only the header words and move no record.
 */
#include "tools/builders/FngBuilder.h"

#include <algorithm>

#include "game/investigation/rFinger.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

namespace {

std::vector<u32> identity(size_t n) {
  std::vector<u32> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = u32(i);
  return v;
}

// The field must already be zero, because the terminator is never written: at most PATH_SIZE - 1
// characters are copied, and a longer path is cut. The unterminated form ignores the path and
// fills the whole field.
void putPath(std::vector<u8>& file, u64 at, const std::string& path, bool terminated) {
  if (!terminated) {
    std::fill(file.begin() + at, file.begin() + at + nFinger::PATH_SIZE, u8('x'));
    return;
  }
  const size_t n = std::min<size_t>(path.size(), nFinger::PATH_SIZE - 1);
  std::copy(path.begin(), path.begin() + n, file.begin() + at);
}

}  // namespace

// Three prints with no list given yield 0, 1, 2. An empty table beside existing prints therefore
// can't be written; printIndexNumField can only state a count of zero.
std::vector<u32> FngBuilder::writtenPrintIndex() const {
  return printIndex.empty() ? identity(prints.size()) : printIndex;
}

std::vector<u32> FngBuilder::writtenProfileIndex() const {
  return profileIndex.empty() ? identity(profiles.size()) : profileIndex;
}

u64 FngBuilder::printOffset(u32 n) const {
  return nFinger::fingerRecordsOffset(writtenPrintIndex().size(), writtenProfileIndex().size()) +
         u64(n) * nFinger::FINGER_SIZE;
}

// The base also takes the print count, since the profile records lie behind the print records.
// Adding a print moves every profile.
u64 FngBuilder::profileOffset(u32 n) const {
  return nFinger::profRecordsOffset(writtenPrintIndex().size(), writtenProfileIndex().size(), prints.size()) +
         u64(n) * nFinger::PROF_SIZE;
}

std::vector<u8> FngBuilder::build() const {
  using namespace nFinger;
  const std::vector<u32> fi = writtenPrintIndex(), pi = writtenProfileIndex();
  std::vector<u8> file(fileSize(fi.size(), pi.size(), prints.size(), profiles.size()), 0);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_FINGER_INDEX_NUM, printIndexNumField.value_or(u32(fi.size())));
  put32(file, H_PROF_INDEX_NUM, profileIndexNumField.value_or(u32(pi.size())));
  put32(file, H_FINGER_NUM, printNumField.value_or(u32(prints.size())));
  put32(file, H_PROF_NUM, profileNumField.value_or(u32(profiles.size())));
  putF32(file, H_UPDATE_RANGE, updateRange);
  putF32(file, H_UPDATE_RANGE_SUB, updateRangeSub);
  putF32(file, H_CAMERA_Z, cameraZ);
  putF32(file, H_PAN_SPEED, panSpeed);
  put32(file, H_START_MOTION, u32(startMotion));
  put32(file, H_POWDER_NUM, powderNum);
  put32(file, H_POWDER_FEW, u32(powderFew));
  put32(file, H_POWDER_SOME, u32(powderSome));
  put32(file, H_POWDER_MIN, u32(powderMin));
  for (size_t i = 0; i < fi.size(); ++i) put32(file, HEADER_SIZE + 4 * i, fi[i]);
  for (size_t j = 0; j < pi.size(); ++j) put32(file, profIndexOffset(fi.size()) + 4 * j, pi[j]);
  for (u32 n = 0; n < prints.size(); ++n) {
    const FngPrint& p = prints[n];
    const u64 at = printOffset(n);
    // An unset optional compares unequal to any n, so paths are terminated unless this very record
    // was picked.
    putPath(file, at + F_PATH, p.path, unterminatedPrint != n);
    put32(file, at + F_HIT_ID, u32(p.hitId));
    putF32(file, at + F_POINT, p.x);
    putF32(file, at + F_POINT + 4, p.y);
    put8(file, at + F_CHANGE, p.change ? 1 : 0);
    put8(file, at + F_TUTO, p.tuto ? 1 : 0);
    put32(file, at + F_PROF_ID, p.profId);
    put32(file, at + F_CHANGE_ID, p.changeId);
    put32(file, at + F_PIX_NUM, p.pixNum);
  }
  for (u32 n = 0; n < profiles.size(); ++n) {
    const FngProfile& p = profiles[n];
    const u64 at = profileOffset(n);
    put8(file, at + P_SET, p.set ? 1 : 0);
    put32(file, at + P_PROF_ID, p.profId);
    putPath(file, at + P_PATH, p.path, unterminatedProfile != n);
  }
  return file;
}

}  // namespace kxtest
