#pragma once
// Chain collision data ("ccl"): a 16-byte header and count records of 64
// bytes kept raw, the model-collision shapes of the spring chain (layout in
// nConstraintFile.h).
#include "engine/core/cResource.h"

class rChainCol : public cResource {
  KX_DECLARE_DTI(rChainCol)
 public:
  rChainCol();
  ~rChainCol() override;

  const char* getExtension() const override { return "ccl"; }  // slot 7
  // False for a wrong magic or version, a payload size other than count x 64,
  // records the stream cannot hold, a failed allocation or a short read.
  bool load(KxStream* stream) override;  // slot 13
  void clear() override;                 // slot 17: frees the records

  u32 getMagic() const { return mMagic; }
  u32 getVersion() const { return mVersion; }
  u32 getRecordNum() const { return mpPayload ? mNum : 0; }
  u32 getPayloadSize() const { return mSize; }
  const u8* getPayload() const { return mpPayload; }
  // Record i, null when i is not below the count.
  const u8* getRecord(u32 i) const;
  u64 getCreateTime() const { return mCreateTime; }

 private:
  u32 mMagic;
  u32 mVersion;
  u32 mNum = 0;
  u32 mSize = 0;
  u8* mpPayload = nullptr;
  u64 mCreateTime;
};
