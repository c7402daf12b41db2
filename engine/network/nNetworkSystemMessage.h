#pragma once
// The small messages the session layer exchanges with its peers: route keys,
// health checks, link states, try-connect and detours for the connection
// manager; leave for the session; entry, match and terminate for the match
// object. Each writes its own body; a time field travels in 16 ms units and
// comes back as units x 16 + 16. A body that ends early, or that announces
// more hops, forward streams or core bytes than the message holds, is
// refused.
#include "engine/network/cRemoteCall.h"
#include "engine/network/KxNetUniqueId.h"

namespace nNetwork {

// The t/16 form of a time field.
struct SystemTime {
  static u32 encode(u32 ms) { return ms / 16; }
  static u32 decode(u32 units) {
    const u64 ms = u64(units) * 16 + 16;
    return ms > 0xffffffffu ? 0xffffffffu : u32(ms);
  }
};

class RpcNetSystem_TryConnect : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_TryConnect)
 public:
  bool write(KxStream*) override { return true; }
  bool read(KxStream*) override { return true; }
};

class RpcNetSystem_ReqDetour : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_ReqDetour)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  u8 mId[KxNetUniqueId::DATA_SIZE] = {};
};

class RpcNetSystem_AnsDetour : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_AnsDetour)
 public:
  static constexpr u32 HOP_MAX = 4;
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  u8 mHopCount = 0;
  u8 mHops[HOP_MAX] = {};
  u32 mTime = 0;
  u8 mId[KxNetUniqueId::DATA_SIZE] = {};
};

class RpcNetSystem_RouteKey : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_RouteKey)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  u32 mKey = 0;
  u8 mId[KxNetUniqueId::DATA_SIZE] = {};
};

class RpcNetSystem_RouteKeyAck : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_RouteKeyAck)
 public:
  bool write(KxStream*) override { return true; }
  bool read(KxStream*) override { return true; }
};

class RpcNetSystem_LinkState : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_LinkState)
 public:
  static constexpr u32 MEMBER_MAX = 4;
  static constexpr u32 FORWARD_MAX = 4;
  struct Link {
    u8 good = 0;
    u32 rttQ3 = 0;
    u32 sendInterval = 0;
  };
  struct Forward {
    u32 key = 0;
    u32 interval = 0;
  };
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  Link mLink[MEMBER_MAX];
  u8 mForwardCount = 0;
  Forward mForward[FORWARD_MAX];
};

class RpcNetSystem_Core : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_Core)
 public:
  static constexpr u32 DATA_MAX = 1024;
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  u32 mLength = 0;
  u8 mData[DATA_MAX] = {};
};

class RpcNetSystem_HealthCheck : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_HealthCheck)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  f32 mLoss = 0.0f;  // 0 to 1
};

class RpcNetSystem_Leave : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_Leave)
 public:
  bool write(KxStream*) override { return true; }
  bool read(KxStream*) override { return true; }
};

class RpcNetSystem_Entry : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_Entry)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  bool mEntry = false;
};

// Match and terminate: a flag and the members it holds for (bits 0-3).
class RpcNetSystem_Match : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_Match)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  bool mFlag = false;
  u64 mMask = 0;
};

class RpcNetSystem_Terminate : public cRemoteCall {
  KX_DECLARE_DTI(RpcNetSystem_Terminate)
 public:
  bool write(KxStream* stream) override;
  bool read(KxStream* stream) override;
  bool mFlag = false;
  u64 mMask = 0;
};

// Marks the twelve classes as messages a peer may send (also done when this
// file is linked); safe to call again.
void markSystemMessages();

}  // namespace nNetwork
