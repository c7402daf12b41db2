/*
 * Loads a file into memory as a checked four-word header and one raw payload block. Each load
 * first frees the old payload, and each failure leaves mpPayload null. clear does not touch the
 * header fields, so mpPayload, not mSize, tells whether data is held.
 */
#include "engine/constraint/rChain.h"

#include "engine/constraint/nConstraintFile.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"

using namespace nConstraintFile;

KX_DEFINE_DTI(rChain, cResource, 0);

rChain::rChain() : mMagic(CHN_MAGIC), mVersion(CHAIN_VERSION) {
  const sMain* main = sMain::get();
  mCreateTime = main ? main->getTimer() : 0;
  addAttr(ATTR_NATIVE);
}

rChain::~rChain() { clear(); }

void rChain::clear() {
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
}

bool rChain::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  u32 header[4];
  if (!stream->readExact(header, CHAIN_HEADER_SIZE)) return false;
  mMagic = header[CHAIN_MAGIC_AT / 4];
  mVersion = header[CHAIN_VERSION_AT / 4];
  mSize = header[CHAIN_WORD3_AT / 4];
  mUnused = header[CHAIN_WORD4_AT / 4];
  if (mMagic != CHN_MAGIC || mVersion != CHAIN_VERSION) return false;
  // The size comes from the file: a small file must not make us take gigabytes.
  if (mSize > stream->getRemaining()) return false;
  // An empty payload is a valid file: load succeeds and mpPayload stays null.
  if (mSize == 0) return true;
  mpPayload = static_cast<u8*>(kxClassBlockAlloc(DTI, mSize));
  if (!mpPayload) return false;
  if (!stream->readExact(mpPayload, mSize)) {
    clear();
    return false;
  }
  return true;
}
