/*
 * Loads a checked four-word header and an array of fixed-size records kept as one raw block and
 * handed out by index. Each load drops the old records first, and the block is kept only after a
 * full read of a non-empty file.
 */
#include "engine/constraint/rChainCol.h"

#include "engine/constraint/nConstraintFile.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"

using namespace nConstraintFile;

KX_DEFINE_DTI(rChainCol, cResource, 0);

rChainCol::rChainCol() : mMagic(CCL_MAGIC), mVersion(CHAIN_VERSION) {
  const sMain* main = sMain::get();
  mCreateTime = main ? main->getTimer() : 0;
  addAttr(ATTR_NATIVE);
}

rChainCol::~rChainCol() { clear(); }

void rChainCol::clear() {
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
}

const u8* rChainCol::getRecord(u32 i) const {
  // The index is widened before the multiply; record 3 starts at byte 192.
  return mpPayload && i < mNum ? mpPayload + u64(i) * CCL_RECORD_SIZE : nullptr;
}

bool rChainCol::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  u32 header[4];
  if (!stream->readExact(header, CHAIN_HEADER_SIZE)) return false;
  mMagic = header[CHAIN_MAGIC_AT / 4];
  mVersion = header[CHAIN_VERSION_AT / 4];
  mNum = header[CHAIN_WORD3_AT / 4];
  mSize = header[CHAIN_WORD4_AT / 4];
  if (mMagic != CCL_MAGIC || mVersion != CHAIN_VERSION) return false;
  // The size word must describe the records exactly; in 64 bits, so that a
  // count whose product wraps cannot match a small size.
  const u64 bytes = u64(mNum) * CCL_RECORD_SIZE;
  // A count of 0x04000001 gives 0x100000040 bytes, which 32 bits would cut to 64; here it matches
  // no mSize.
  if (bytes != mSize || bytes > stream->getRemaining()) return false;
  if (mNum == 0) return true;
  mpPayload = static_cast<u8*>(kxClassBlockAlloc(DTI, bytes));
  if (!mpPayload) return false;
  if (!stream->readExact(mpPayload, mSize)) {
    clear();
    return false;
  }
  return true;
}
