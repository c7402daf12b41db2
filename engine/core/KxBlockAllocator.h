#pragma once
// A pool of equal blocks over one native region, handed out from a stack of
// free block pointers kept at the region's end.
#include "engine/core/KxAllocator.h"

class KxBlockAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxBlockAllocator)
 public:
  static constexpr u64 kDefaultBlockSize = 1024;

  ~KxBlockAllocator() override;
  void registerProperties(KxPropertyList* list) override;

  void setup(const char* name, u16 kind, u64 size, u16 attr) override;  // slot 6
  void* allocate(u64 size, u32 alignment) override;                    // slot 7
  void* allocateWithId(u64 size, u32 alignment, u32) override { return allocate(size, alignment); }
  void* allocateEx(u64 size, u32 alignment, u32, u32) override { return allocate(size, alignment); }
  void free(void* p) override;                                         // slot 10
  u64 getSize(const void*) const override { return mBlockSize; }       // slot 11
  virtual void create(const char* name, u16 kind, u64 size, u64 blockSize);  // slot 12

  u64 getBlockSize() const { return mBlockSize; }
  u64 getBlockNum() const { return mBlockNum; }
  u64 getEmptyPt() const { return mEmptyPt; }
  // Every block starts at a multiple of this.
  u64 getBlockAlignment() const { return mBlockAlignment; }
  const u8* getRegion() const { return mpRegion; }
  bool isPassthrough() const { return mPassthrough; }

 private:
  void setupPool(u16 kind, u64 size, u64 blockSize);
  void release();

  u8* mpRegion = nullptr;
  u64 mBlockSize = 0;
  u64 mBlockNum = 0;
  u64 mEmptyPt = 0;
  u8** mpStack = nullptr;
  // One bit a block, set while it is handed out: a second free or a pointer
  // from elsewhere is refused instead of being pushed onto the stack.
  u64* mpLive = nullptr;
  u64 mBlockAlignment = 0;
  bool mPassthrough = false;
};
