#pragma once
// One peer-to-peer session, made by the network system.
// Not yet: the connection manager, match object, driver and the general
// addressed send (only system messages are addressed); the driver update
// does nothing, the connection update only runs the callback queue, and
// close only empties the database. The back end that carries datagrams is
// a hook.
#include "engine/core/KxObject.h"
#include "engine/core/KxRandom.h"
#include "engine/network/nNetworkCallback.h"
#include "engine/network/nNetworkTagChecker.h"

namespace nNetwork {

class BlockPool;
class SessionDatabase;
class Transport;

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
  // The transport's packets out.
  virtual void updateTransport();
  // The callback queue delivers what waits and updates its rates.
  virtual void updateConnections();
  virtual void close();

  // A whole message from a protocol: the member is the route's (for route
  // -1 none here). False when it is refused; the protocol then fails the
  // route.
  virtual bool deliver(u32 callbackIndex, s32 route, const void* data, u32 length);
  // The tag a route's last whole message carried goes to its member.
  void setRouteTag(s32 route, u32 tag);
  // One datagram to the back end for a peer (-1: every peer); the
  // peer-to-peer back end takes it, nothing here.
  virtual void sendDatagram(s32 peerId, const void* data, u32 length);
  // The driver has ended the session: received datagrams are ignored.
  bool isTerminated() const { return mTerminated; }
  void setTerminated(bool on) { mTerminated = on; }

  Transport* getTransport() const { return mpTransport; }
  Callback* getCallback() { return &mCallback; }
  TagChecker* getTagChecker() { return &mTagChecker; }
  // Destination codes: 0-63 one member, 64 the own member, bit 6 not the
  // own member, bit 7 every member.
  bool isDestination(s32 member, s32 destination) const;
  // A system message to a destination, reliably on protocol slot 0 with
  // callback index 3; the own member gets it through the callback queue.
  virtual void sendSystemMessage(s32 destination, cRemoteCall* message);
  // Callback index 3: one system message from a member, to the tag checker.
  virtual void receiveSystemMessage(s32 member, const void* data, u32 length);
  // Draws the packets' pad words and the protocols' drop choices; the
  // network update's thread only.
  KxRandom& getRandom() { return mRandom; }
  SessionDatabase* getDatabase() const { return mpDatabase; }
  BlockPool* getBlockPool() const { return mpBlockPool; }
  u32 getUserIndex() const { return mUserIndex; }
  u32 getService() const { return mService; }

 private:
  BlockPool* mpBlockPool = nullptr;
  SessionDatabase* mpDatabase = nullptr;
  Transport* mpTransport = nullptr;
  bool mTerminated = false;
  u32 mAttr = 2;
  u32 mUserIndex = 0;
  u32 mService = 0;
  Callback mCallback;
  TagChecker mTagChecker;
  MemberCallback mSystemReceiver{this, &Session::receiveSystemMessage};
  KxRandom mRandom;
};

}  // namespace nNetwork
