#pragma once
// Turns the protocols' queued data into datagrams and datagrams back into
// protocol sections. Each frame it paces one packet per route by the route's
// bandwidth, filled with the sections of up to four protocols, plus one
// broadcast packet; on receipt it checks the digest, finds sender and
// receiver of every section, passes over stale ones by section number, hands
// the rest to the protocol in the named slot, and relays sections addressed
// through this peer into forward queues.
//
// Identity is what a peer declares. A route's peer id (the back end's id for
// its socket address) never changes, and a long-form sender id is taken
// only for a route that is not established yet; beyond that the transport
// cannot tell one peer speaking for another. Sections for a route reached
// through a relay carry that relay as their one hop.
#include "engine/network/nNetworkBlockBuffer.h"
#include "engine/network/nNetworkPacket.h"

namespace nNetwork {

class Protocol;
class Route;
class Session;
class SessionDatabase;

class Transport : public KxObject {
  KX_DECLARE_DTI(Transport)
 public:
  static constexpr u32 SLOT_MAX = 4;
  static constexpr u32 FORWARD_MAX = 8;
  // Only the first four forward queues are ever assigned.
  static constexpr u32 FORWARD_ASSIGNED = 4;
  static constexpr u32 KEEP_ALIVE_MS = 1000;

  class ForwardQueue : public BlockQueue {
    KX_DECLARE_DTI(ForwardQueue)
   public:
    static constexpr u32 TABLE_SLOTS = 4;
    void registerProperties(KxPropertyList* list) override;
    bool isFree() const { return mPriority == u32(-1); }
    void release();

    s32 mRouteIndex = -1;
    u32 mRouteKey = 0;       // sender id XOR receiver id of the stream
    u32 mPriority = u32(-1);  // recently forwarded bytes; -1 free
    u32 mInterval = 0;
    u64 mLastForward = 0;
    u8* mTable[TABLE_SLOTS] = {};
  };

  struct ForwardInfo {
    s32 routeIndex = -1;
    u32 routeKey = 0;
    u32 interval = 0;
  };

  Transport();
  ~Transport() override;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  void registerProperties(KxPropertyList* list) override;

  virtual void setOwner(Session* owner);
  virtual void update();
  // Flags bits 16-17 pick the protocol slot, bits 0-15 are the protocol's.
  virtual bool send(const void* data, u32 length, s32 route, u32 flags, u32 callbackIndex, u32 tag);
  // One datagram from the back end.
  virtual void receive(const void* data, u32 length, s32 peerId);
  virtual void controlBandwidth(Route* route);

  void setProtocol(u32 slot, Protocol* protocol);
  Protocol* getProtocol(u32 slot) const { return slot < SLOT_MAX ? mpProtocol[slot] : nullptr; }
  void openRoute(s32 route);
  void resetRoute(s32 route);
  ForwardInfo getForwardInfo(u32 queue) const;
  const ForwardQueue* getForwardQueue(u32 queue) const { return queue < FORWARD_MAX ? &mForwardQueue[queue] : nullptr; }

  void setKey(const PacketKey& key) { mKey = key; }
  u32 getBandwidthMin() const { return mBandwidthMin; }
  u32 getBandwidthMax() const { return mBandwidthMax; }
  u32 getBandwidthStart() const { return mBandwidthStart; }
  u32 getBandwidthTarget() const { return mBandwidthTarget; }
  u32 getIntervalMin() const { return mIntervalMin; }
  u32 getIntervalMax() const { return mIntervalMax; }
  u32 getBroadcastSendSequence() const { return mBroadcastSendSequence; }

 private:
  struct Candidate {
    u32 value;
    s32 route;   // a route whose sections go, or -1
    s32 queue;   // a forward queue, or -1
  };
  SessionDatabase* database() const;
  void sendBroadcast();
  void sendRoutePacket(s32 r);
  void writeRouteSections(s32 f, PacketWriter& writer, u32 budget, bool& any);
  bool sendFromForward(ForwardQueue& q, PacketWriter& writer);
  void finishAndSend(PacketWriter& writer, s32 peerId);

  bool receiveUnicast(s32 a, const SectionHeader& h, const SectionData& d, Protocol* p);
  bool receiveBroadcast(s32 a, const SectionHeader& h, const SectionData& d, Protocol* p);
  bool relay(s32 a, const SectionHeader& h, const SectionData& d);
  s32 routeOf(const SectionId& id, bool established) const;
  bool isSelf(const SectionId& id) const;

  Session* mpOwner = nullptr;
  Protocol* mpProtocol[SLOT_MAX] = {};
  ForwardQueue mForwardQueue[FORWARD_MAX];
  PacketKey mKey = PacketKey::makeDefault();
  u32 mBandwidthMin = 8192;
  u32 mBandwidthMax = 262144;
  u32 mBandwidthStart = 65536;
  u32 mBandwidthTarget = 16384;
  u32 mIntervalMin = 32;
  u32 mIntervalMax = 512;
  u32 mBroadcastSendSequence = 1;
  u64 mLastUpdate = 0;
  bool mUpdated = false;
};

}  // namespace nNetwork
