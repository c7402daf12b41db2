#pragma once
// The pool of 1,024-byte blocks that every network queue is made of. The
// region starts with a ring of free block numbers; the blocks follow at the
// next 16-byte boundary. Taking and giving back run under separate locks so
// that one thread may take while another returns; the two ring indices are
// atomics because each side reads the index the other writes.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"

class KxAllocator;

namespace nNetwork {

class BlockPool : public KxObject {
  KX_DECLARE_DTI(BlockPool)
 public:
  static constexpr u32 BLOCK_SIZE = 1024;
  // What the network system sets the shared pool up with: 255 blocks.
  static constexpr u32 SYSTEM_SIZE = 262144;

  BlockPool();
  ~BlockPool() override;

  // Ignored when already set up.
  void setup(void* memory, u32 size);
  // Ignored when the allocator is null or the pool is set up.
  void setupFromAllocator(KxAllocator* allocator, u32 size);
  // Returns an owned region and clears every field.
  void release();

  bool isSetup() const { return mpMemory != nullptr; }
  // Null when every block is out.
  u8* takeBlock();
  // A pointer that is not one of this pool's blocks is ignored.
  void giveBack(void* block);

  u32 getTotalSize() const { return mTotalSize; }
  u32 getCapacity() const { return mCapacity; }
  u32 getBlockCount() const { return mBlockCount; }
  // Blocks not handed out at the moment.
  u32 getFreeCount() const;
  const u8* getBlockArea() const { return mpArea; }

 private:
  u8* mpMemory = nullptr;
  u8* mpArea = nullptr;
  u32* mpRing = nullptr;
  u32 mTotalSize = 0;
  u32 mCapacity = 0;
  u32 mBlockCount = 0;
  std::atomic<u32> mTakeIndex{0};
  std::atomic<u32> mGiveBackIndex{0};
  bool mOwnsMemory = false;
  KxAllocator* mpAllocator = nullptr;
  NativeMutex mTakeLock;
  NativeMutex mGiveBackLock;
};

}  // namespace nNetwork
