#pragma once
// The peer-to-peer networking system: the network core, four session slots
// and their transports.
// Not yet: the core, contexts, sessions and protocols; a transport change is
// only recorded per session slot.
//
// It owns the one block pool that every network queue borrows from, and the
// digest key of datagrams, the "NetworkKey" setting.
#include <atomic>

#include "engine/core/NativeThread.h"
#include "engine/framework/cSystem.h"
#include "engine/network/KxNetObject.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkPacket.h"

class sNetwork : public cSystem {
  KX_DECLARE_DTI(sNetwork)
 public:
  static constexpr u32 SESSION_MAX = 4;

  struct Setup {
    u32 mode = 1;
    u32 flags = 0;
    const char* name = "";
    const char* name2 = "";  // both names are "tessarine" in the game
  };

  sNetwork();
  explicit sNetwork(const Setup& setup);
  ~sNetwork() override;
  void registerProperties(KxPropertyList* list) override;

  static sNetwork* get() { return spInstance.load(std::memory_order_acquire); }

  // Applies to every session slot.
  void setTransport(u32 kind, u32 id);
  u32 getTransportKind(u32 slot) const { return slot < SESSION_MAX ? mTransport[slot].kind : 0; }
  // The id that every session slot shares.
  u32 getCommonId() const { return mTransport[0].id; }
  const Setup& getSetup() const { return mSetup; }

  // 255 blocks from the NETWORK category; not set up when that memory is short.
  nNetwork::BlockPool* getBlockPool() { return &mBlockPool; }

  // The key text: at most 64 characters, the rest of the 64 bytes zero.
  const char* getNetworkKey() const;
  bool setNetworkKey(const char* text);
  void setNetworkKeyForProperty(const char* text) { setNetworkKey(text); }
  nNetwork::PacketKey getPacketKey() const;

  // The "LogLevel" property: the library's log level.
  s32 getLogLevel() const { return KxNetLog::getLevel(); }
  void setLogLevel(s32 level) { KxNetLog::setLevel(level); }

 private:
  struct Transport {
    u32 kind = 0;
    u32 id = 0;
  };
  Setup mSetup;
  Transport mTransport[SESSION_MAX];
  nNetwork::BlockPool mBlockPool;
  mutable NativeMutex mKeyMutex;
  nNetwork::PacketKey mKey;

  static std::atomic<sNetwork*> spInstance;
};
