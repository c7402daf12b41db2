#pragma once
// The receivers of a session's application data: sixteen entries, by index
// (0 the remote procedures, 1 the session driver, 2 the connection layer, 3
// the session's system messages, 4 the voice chat). Data is handed over at
// once, or queued per member and delivered by the frame's update (optionally
// smoothed so a burst is spread over frames); data the local member sends
// itself has a queue of its own that can hold it back for a delay.
// Pushes and deliveries run on the game thread; the self queue's pushes hold
// its mutex.
#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"
#include "engine/network/nNetworkBlockBuffer.h"
#include "engine/network/nNetworkMemberCallback.h"

namespace nNetwork {

class Session;

class Callback : public KxObject {
  KX_DECLARE_DTI(Callback)
 public:
  static constexpr u32 ENTRY_MAX = 16;
  static constexpr u32 QUEUE_MAX = 4;
  static constexpr u32 QUEUE_SLOTS = 32;
  static constexpr u32 MEMBER_HEADER_SIZE = 8;
  static constexpr u32 SELF_HEADER_SIZE = 16;

  class Entry : public KxObject {
    KX_DECLARE_DTI(Entry)
   public:
    void registerProperties(KxPropertyList* list) override;
    // Not owned.
    const MemberCallback* getReceiver() const { return mpReceiver; }
    bool isBuffering() const { return mBuffering; }
    bool isRoute() const { return mRoute; }
    KxObject* getParent() const { return mpReceiver ? mpReceiver->getTarget() : nullptr; }

   private:
    friend class Callback;
    const MemberCallback* mpReceiver = nullptr;
    bool mBuffering = false;
    bool mRoute = false;
  };

  class Queue : public BlockQueue {
    KX_DECLARE_DTI(Queue)
   public:
    void registerProperties(KxPropertyList* list) override;
    void setupFrom(BlockPool* pool) { setup(pool, QUEUE_SLOTS, mTable); }
    bool isSetup() const { return getBlockMax() != 0; }
    f32 getRate() const { return mRate; }
    f32 getCall() const { return mCall; }
    u32 getPushed() const { return mPushed; }

   private:
    friend class Callback;
    u8* mTable[QUEUE_SLOTS] = {};
    u32 mPushed = 0;
    f32 mRate = 1.0f;
    f32 mCall = 1.0f;
  };

  Callback();
  ~Callback() override;
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Indices past the last entry do nothing.
  void setEntry(u32 index, const MemberCallback* receiver, bool buffering, bool route);
  void clearEntry(u32 index);
  const Entry* getEntry(u32 index) const { return index < ENTRY_MAX ? &mEntry[index] : nullptr; }
  // The member queues take their blocks from the owner's pool.
  void setOwner(Session* session);
  Session* getOwner() const { return mpOwner; }

  // One message for an entry; route -1 is the local member's data to itself.
  // False only when a queue has no room for it (nothing is queued then).
  bool push(u32 index, s32 route, s32 senderId, const void* data, u32 size);
  void clearQueue(u32 member);
  void update();
  void updateRates();

  void setBuffering(bool on) { mBuffering = on; }
  void setSmoothing(bool on) { mSmoothing = on; }
  void setSelfBuffering(bool on) { mSelfBuffering = on; }
  void setSelfDelay(u32 ms) { mSelfDelay = ms; }
  void setSelfBufferSize(u32 bytes) { mSelfBufferSize = bytes; }
  bool isBuffering() const { return mBuffering; }
  bool isSmoothing() const { return mSmoothing; }
  const Queue& getQueue(u32 member) const { return mQueue[member < QUEUE_MAX ? member : 0]; }
  Queue& getQueue(u32 member) { return mQueue[member < QUEUE_MAX ? member : 0]; }
  // Messages waiting (two queue entries each).
  s32 getSelfCount() const { return mSelfQueue.getCount() / 2; }

 private:
  // Its table lives here; listed as the block queue it is.
  class SelfQueue : public BlockQueue {
   public:
    u8* mTable[QUEUE_SLOTS] = {};
  };

  BlockPool* getPool() const;
  bool setupSelfQueue();
  static bool pushPair(BlockQueue& q, const void* header, u32 headerSize, const void* data, u32 size);
  // One message off the front of a member queue to its receiver; false when
  // the queue is empty or no buffer can be had (the message stays).
  bool deliverOne(Queue& q);
  void drainSmoothed(Queue& q);
  void deliverSelf();

  bool mBuffering = false;
  bool mSmoothing = false;
  bool mSelfBuffering = false;
  u8 mReserved = 0;
  u32 mSelfDelay = 0;
  u32 mSelfBufferSize = 512;
  Session* mpOwner = nullptr;
  Entry mEntry[ENTRY_MAX];
  Queue mQueue[QUEUE_MAX];
  SelfQueue mSelfQueue;
  NativeMutex mSelfMutex;
};

}  // namespace nNetwork
