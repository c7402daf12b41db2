#pragma once
// One peer-to-peer session, made by the network system.
// Not yet: the connection manager, transport, protocols, match object,
// driver and sending; the three updates do nothing, and close only empties
// the database.
#include "engine/core/KxObject.h"
#include "engine/network/nNetworkCallback.h"

namespace nNetwork {

class BlockPool;
class SessionDatabase;

class Session : public KxObject {
  KX_DECLARE_DTI(Session)
 public:
  Session();
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Takes the network system's pool and makes the database.
  virtual void setup();
  virtual void updateDriver() {}
  virtual void updateTransport() {}
  virtual void updateConnections() {}
  virtual void close();

  Callback* getCallback() { return &mCallback; }
  SessionDatabase* getDatabase() const { return mpDatabase; }
  BlockPool* getBlockPool() const { return mpBlockPool; }
  u32 getUserIndex() const { return mUserIndex; }
  u32 getService() const { return mService; }

 private:
  BlockPool* mpBlockPool = nullptr;
  SessionDatabase* mpDatabase = nullptr;
  u32 mAttr = 2;
  u32 mUserIndex = 0;
  u32 mService = 0;
  Callback mCallback;
};

}  // namespace nNetwork
