#pragma once
// Chain data ("chn"): a 16-byte header and a payload kept as one raw block.
// Nothing interprets the payload; the file can be requested and held.
#include "engine/core/cResource.h"

class rChain : public cResource {
  KX_DECLARE_DTI(rChain)
 public:
  rChain();
  ~rChain() override;

  const char* getExtension() const override { return "chn"; }  // slot 7
  // False for a wrong magic or version, a payload size the stream cannot
  // hold, a failed allocation or a short read; no payload is kept then.
  bool load(KxStream* stream) override;  // slot 13
  void clear() override;                 // slot 17: frees the payload

  u32 getMagic() const { return mMagic; }
  u32 getVersion() const { return mVersion; }
  u32 getPayloadSize() const { return mSize; }
  const u8* getPayload() const { return mpPayload; }
  u64 getCreateTime() const { return mCreateTime; }

 private:
  u32 mMagic;
  u32 mVersion;
  u32 mSize = 0;
  u32 mUnused = 0;
  u8* mpPayload = nullptr;
  u64 mCreateTime;
};
