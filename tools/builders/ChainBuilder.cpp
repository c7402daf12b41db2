/*
 * Assembles a chain file in a zeroed buffer of its full size, writing each field at its offset, so
 * bytes not written stay zero. The two factories set the kind along with the list that belongs to
 * it, and build() reads only that list.
 */
#include "tools/builders/ChainBuilder.h"

#include "engine/constraint/nConstraintFile.h"
#include "tools/builders/ModBuilder.h"

using namespace nConstraintFile;

namespace kxtest {

ChainBuilder ChainBuilder::chn(std::vector<u8> payload) {
  ChainBuilder b;
  b.kind = CHN;
  b.payload = std::move(payload);
  return b;
}

ChainBuilder ChainBuilder::ccl(std::vector<CclShape> shapes) {
  ChainBuilder b;
  b.kind = CCL;
  b.shapes = std::move(shapes);
  return b;
}

std::vector<u8> ChainBuilder::build() const {
  const bool chain = kind == CHN;
  const u64 body = chain ? payload.size() : u64(shapes.size()) * CCL_RECORD_SIZE;
  std::vector<u8> file(CHAIN_HEADER_SIZE + body, 0);
  put32(file, CHAIN_MAGIC_AT, magic.value_or(chain ? CHN_MAGIC : CCL_MAGIC));
  put32(file, CHAIN_VERSION_AT, version.value_or(CHAIN_VERSION));
  // For "chn" this is the payload's byte count and the next word is 0; for "ccl" it is the shape
  // count and the next word the byte count, so two shapes give 2 and 128.
  put32(file, CHAIN_WORD3_AT, word3.value_or(chain ? u32(body) : u32(shapes.size())));
  put32(file, CHAIN_WORD4_AT, word4.value_or(chain ? 0 : u32(body)));
  if (chain) {
    std::copy(payload.begin(), payload.end(), file.begin() + CHAIN_HEADER_SIZE);
  } else {
    for (size_t i = 0; i < shapes.size(); ++i) {
      const CclShape& s = shapes[i];
      const u64 at = CHAIN_HEADER_SIZE + i * CCL_RECORD_SIZE;
      put8(file, at + CCL_JOINT_AT, s.joint);
      put8(file, at + CCL_JOINT2_AT, s.joint2);
      put8(file, at + CCL_TYPE_AT, s.type);
      for (u32 k = 0; k < 3; ++k) {
        putF32(file, at + CCL_POINT_AT + 4 * k, s.point[k]);
        putF32(file, at + CCL_POINT2_AT + 4 * k, s.point2[k]);
        putF32(file, at + CCL_ANGLES_AT + 4 * k, s.angles[k]);
      }
      putF32(file, at + CCL_RADIUS_AT, s.radius);
    }
  }
  // Cut last, so the header still describes the whole file; a cutAt beyond the end changes
  // nothing.
  if (cutAt && *cutAt < file.size()) file.resize(*cutAt);
  return file;
}

}  // namespace kxtest
