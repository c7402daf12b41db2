#pragma once
// How messages for a peer are queued, packed into the protocol's section of a
// packet and taken apart on arrival. The transport holds up to four protocols
// in slots and asks each, once per packet, to write its section; a received
// section goes to the protocol in the slot its header names.
//
// Standard: sequenced, acknowledged, fragmenting, with retransmission,
// redundancy and dropping by class under congestion. Broadcast: one
// unsequenced batch for every peer. Minimum: only the latest message per peer.
//
// A route's queues are filled by sends from any thread and drained by the
// network update: every operation on them holds that route's lock.
#include "engine/network/nNetworkBlockBuffer.h"
#include "engine/network/nNetworkPacket.h"

namespace nNetwork {

class Route;
class Session;

// Send flags (bits 16-17 are the transport's: the protocol slot).
enum : u32 {
  SEND_CLASS = 0x0f,  // drop class 0-15: lower classes go first under congestion
  SEND_RELIABLE = 0x10,
  SEND_WIRE_FLAG = 0x40,  // sets bit 7 of the entries
  SEND_TAGGED = 0x100,    // with SEND_RELIABLE: a tag entry goes first
};

class Protocol : public KxObject {
  KX_DECLARE_DTI(Protocol)
 public:
  static constexpr u32 ROUTE_MAX = 4;

  Protocol(bool system, bool broadcast) : mSystem(system), mBroadcast(broadcast) {}
  ~Protocol() override = default;
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  virtual void setOwner(Session* owner) { mpOwner = owner; }
  virtual void update() = 0;
  virtual void openRoute(s32 route) = 0;
  virtual void closeRoute(s32 route) = 0;
  virtual bool send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag) = 0;
  // The section's data, after the transport began the section in the writer;
  // stats are the route's statistics or null. True when a section was written.
  virtual bool write(s32 route, PacketWriter& writer, u32 budget, Route* stats) = 0;
  // One received section's primary data.
  virtual void read(s32 route, const u8* data, u32 length) = 0;
  virtual void spare() {}
  // The longest message a peer's protocol of this kind can put together;
  // the transport refuses a longer one without failing the route.
  virtual u32 getMessageMax() const { return 0xffffffffu; }

  // Sections are taken from peers that are not members yet.
  bool isSystem() const { return mSystem; }
  // The section goes into the one packet sent to every peer.
  bool isBroadcast() const { return mBroadcast; }
  Session* getOwner() const { return mpOwner; }

 protected:
  Route* getRoute(s32 route) const;
  // A whole message to the owner; a refusal fails the route.
  void deliver(u32 callbackIndex, s32 route, const void* data, u32 length);

 private:
  bool mSystem;
  bool mBroadcast;
  Session* mpOwner = nullptr;
};

class ProtocolStandard : public Protocol {
  KX_DECLARE_DTI(ProtocolStandard)
 public:
  static constexpr u32 PIECE_MAX = 192;
  static constexpr u32 SMALL_SIZE = 1024;
  static constexpr u32 LARGE_SIZE = 16384;
  static constexpr u32 QUEUE_SLOTS = 128;
  static constexpr u32 WALK_PAIRS = 256;
  static constexpr u32 WALK_TOUCHED = 64;
  static constexpr u32 RTO_MAX = 1024;
  static constexpr u32 UNRELIABLE_AGE_MAX = 512;
  static constexpr u8 CLASS_DROPPED = 16;

  // Each message piece is two queue entries: this header, then the body.
  struct EntryHeader {
    u8 flags = 0;
    u8 lengthCode = 0;
    u8 dropClass = 0;
    u8 transmissions = 0;
    u16 ageLast = 0;   // age at the last transmission, ms
    u16 ageFirst = 0;  // age at the first transmission, ms
    u32 queueTime = 0;
    u32 bodyLength() const { return lengthCode <= PIECE_MAX ? lengthCode : 4; }
  };
  static_assert(sizeof(EntryHeader) == 12);

  class Queue : public BlockQueue {
    KX_DECLARE_DTI(Queue)
   public:
    void registerProperties(KxPropertyList* list) override;
    void resetFields();

    u16 mHeadSequence = 1;  // the oldest unacknowledged reliable entry
    u16 mTailSequence = 1;  // the number the next reliable entry gets
    u16 mSendSequence = 0;  // entries from here on may not go out yet
    u16 mRecvSequence = 0;  // the last reliable entry received in order
    // 0 nothing to acknowledge, 1 no timing, else when the entry arrived.
    u64 mAckPending = 0;
    u32 mDropThreshold = 0;
    u32 mSmoothedRoom = 512;
    u32 mByteBudget = 256;
    u32 mUnsent[16] = {};
    u32 mCongested = 0;
    bool mOpen = false;
    u8* mTable[QUEUE_SLOTS] = {};
  };

  struct Reassembly {
    bool error = false;
    u16 fragmentId = 0;
    u8* block = nullptr;
    u8* large = nullptr;
    u32 length = 0;
    u32 tag = 0;
    bool hasTag = false;
  };

  ProtocolStandard() : ProtocolStandard(false, 0) {}
  ProtocolStandard(bool system, u32 redundancy) : Protocol(system, false), mRedundancy(redundancy) {}
  ~ProtocolStandard() override;
  void registerProperties(KxPropertyList* list) override;

  void update() override;
  void openRoute(s32 route) override;
  void closeRoute(s32 route) override;
  bool send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag) override;
  bool write(s32 route, PacketWriter& writer, u32 budget, Route* stats) override;
  void read(s32 route, const u8* data, u32 length) override;
  u32 getMessageMax() const override { return LARGE_SIZE; }

  u32 getRedundancy() const { return mRedundancy; }
  // For tests and the property viewer; null outside 0-3.
  const Queue* getQueue(s32 route) const { return valid(route) ? &mQueue[route] : nullptr; }
  const Reassembly* getReassembly(s32 route) const { return valid(route) ? &mReassembly[route] : nullptr; }
  // The redundancy level a route's statistics give (0 without them) and the
  // retransmission timeout that goes with it.
  u32 getLevel(const Route* stats, u32* rto) const;

 private:
  static bool valid(s32 route) { return route >= 0 && u32(route) < ROUTE_MAX; }
  void freeLarge(Reassembly& r);
  void discard(Reassembly& r);
  void append(s32 route, const u8* body, u32 n);
  void complete(s32 route, u32 callbackIndex);
  void takeAcknowledgement(Queue& q, Route* route, u16 ack, u8 delay);

  u32 mRedundancy;
  Queue mQueue[ROUTE_MAX];
  Reassembly mReassembly[ROUTE_MAX];
};

class ProtocolBroadcast : public Protocol {
  KX_DECLARE_DTI(ProtocolBroadcast)
 public:
  static constexpr u32 BATCH_SIZE = 448;
  static constexpr u32 MESSAGE_MAX = 255;

  ProtocolBroadcast();
  ~ProtocolBroadcast() override;

  void update() override {}
  void openRoute(s32) override {}
  void closeRoute(s32) override {}
  bool send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag) override;
  bool write(s32 route, PacketWriter& writer, u32 budget, Route* stats) override;
  void read(s32 route, const u8* data, u32 length) override;

  u32 getBatchLength() const { return mLength; }

 private:
  // The batch is shared by every route: it has a lock of its own.
  mutable NativeMutex mLock;
  u8 mBatch[BATCH_SIZE] = {};
  u32 mLength = 0;
  u32 mLast = 0;
};

class ProtocolMinimum : public Protocol {
  KX_DECLARE_DTI(ProtocolMinimum)
 public:
  static constexpr u32 MESSAGE_MAX = 255;

  ProtocolMinimum() : Protocol(false, false) {}
  ~ProtocolMinimum() override = default;

  void update() override {}
  void openRoute(s32 route) override { closeRoute(route); }
  void closeRoute(s32 route) override;
  bool send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag) override;
  bool write(s32 route, PacketWriter& writer, u32 budget, Route* stats) override;
  void read(s32 route, const u8* data, u32 length) override;

  u32 getSlotLength(s32 route) const { return route >= 0 && u32(route) < ROUTE_MAX ? mSlot[route].length : 0; }

 private:
  struct Slot {
    u8 callbackIndex = 0;
    u8 length = 0;  // 0: empty
    u8 data[MESSAGE_MAX] = {};
  };
  Slot mSlot[ROUTE_MAX];
};

}  // namespace nNetwork
