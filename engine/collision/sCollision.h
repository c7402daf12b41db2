#pragma once
// The collision system: collision meshes, BVH and grid collision and the
// queries the investigation screens make.
// It owns the dynamic trees' and the static BVHs' traversal stacks for its
// lifetime.
// Not yet: meshes, rebuilds and queries; the frame calls and the origin shift
// do nothing. The list of scroll collisions holds, per collision, its parts
// with their enable byte and hit group, which layouts switch by hit state.
#include <atomic>
#include <memory>
#include <vector>

#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/framework/cSystem.h"

class sCollision : public cSystem {
  KX_DECLARE_DTI(sCollision)
 public:
  sCollision(u32 mode = 1, void* setup = nullptr);
  ~sCollision() override;

  static sCollision* get() { return spInstance.load(std::memory_order_acquire); }

  // The collision thread slot (0-6) that picks the caller's per-thread
  // buffers: the job-thread index, else the delay-job index plus 2, else
  // kOtherThreadSlot. Works before this system (or the main system) exists.
  static u32 getThreadSlot();
  static constexpr u32 kThreadSlotNum = 7;
  // Threads with neither index (the loader, sound and platform threads)
  // share this slot; SlotLock serialises them. The framework's own threads
  // use 0-3.
  static constexpr u32 kOtherThreadSlot = 4;
  // Held for the whole of a walk or push on a slot: takes the shared slot's
  // mutex (recursive, so a walk may nest) and nothing for the others.
  class SlotLock {
   public:
    explicit SlotLock(u32 slot);
    ~SlotLock();
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

   private:
    bool mLocked;
  };

  // Frees the dynamic trees' traversal stack buffers.
  void reset() override;

  // Marks the frame started and runs pending rebuilds.
  void beginFrame() {}
  virtual void endFrame() {}  // slot 10: after all updates

  u32 getMode() const { return mMode; }

  // The move matrix every registered mesh and mesh part holds.
  class cSbcMoveMatrix : public nCollision::cScrCollisionMoveMatrix {
    KX_DECLARE_DTI(cSbcMoveMatrix)
  };

  // One part of a listed collision.
  struct cSbcPart {
    u8 mEnable = 1;
    u32 mHitGroup = 0;
  };
  // One entry of the collision list.
  struct cSbc {
    const void* mpSource = nullptr;  // the collision data the entry was made from
    std::vector<cSbcPart> mParts;
  };
  // Adds an entry of `partNum` enabled parts; its handle (the list index).
  s32 addSbc(const void* source, u32 partNum);
  // The first entry made from that data; -1 when none.
  s32 findSbc(const void* source) const;
  // Empties an entry; its handle stays taken so that others keep theirs.
  void removeSbc(s32 handle);
  u32 getSbcNum() const { return u32(mSbc.size()); }
  // Null for a handle outside the list or an emptied entry.
  cSbc* getSbc(s32 handle) const;

 private:
  u32 mMode;
  std::vector<std::unique_ptr<cSbc>> mSbc;

  static std::atomic<sCollision*> spInstance;
};
