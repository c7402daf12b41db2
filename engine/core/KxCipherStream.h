#pragma once
// The stream that enciphers what it writes and deciphers what it reads, block
// by block, with a KxCipher between the caller and an inner stream.
#include "engine/core/KxCipher.h"
#include "engine/core/KxStream.h"

class KxCipherStream : public KxStream {
  KX_DECLARE_DTI(KxCipherStream)
 public:
  enum : u32 {
    MODE_READ = 1,   // deciphers what it reads
    MODE_WRITE = 2,  // enciphers what it writes
  };

  KxCipherStream() : KxCipherStream(0, nullptr, nullptr, 4096) {}
  // The inner stream stands at a block boundary; the block size is made a
  // multiple of 8 (at least 8).
  KxCipherStream(u32 mode, KxStream* inner, const char* key, u32 blockSize);
  ~KxCipherStream() override;

  bool isReadable() const override { return mMode == MODE_READ && mpInner && mpInner->isReadable(); }
  bool isWritable() const override { return mMode == MODE_WRITE && mpInner && mpInner->isWritable(); }
  bool isSeekable() const override { return mpInner && mpInner->isSeekable(); }
  bool isAsync() const override { return false; }
  u32 getPosition() const override { return mPosition; }
  void close() override;
  // Write mode: enciphers the last block (padded to 8), writes it and starts
  // the cipher again at the inner stream's position.
  void flush() override;
  u32 read(void* buffer, u32 size) override;
  u32 readAsync(void* buffer, u32 size) override { return read(buffer, size); }
  void wait() override {}
  u32 write(const void* buffer, u32 size) override;
  void setSize(u32 size) override;
  u32 getSize() const override { return mSize; }
  u32 seek(s32 offset, u32 origin) override;
  void skip(s32 count) override;

  const KxCipher& getCipher() const { return mCipher; }

 private:
  bool allocateBlock();
  void dropBlock();
  // Reads the inner stream's next block into the buffer, deciphered.
  void readBlock();
  // Read-modify-write: the existing block under a write, when there is one.
  void loadExistingBlock();
  // Leaves the buffered block for the block holding target.
  void changeBlock(u32 target);

  u32 mMode;
  KxCipher mCipher;
  KxStream* mpInner;
  u32 mPosition;
  u32 mSize;
  u8* mpBlock;
  u32 mBlockStart;
  u32 mBlockSize;
};
