#pragma once
// One peer-to-peer session, made by the network system.
// Not yet: the match object and driver, and the member destinations of the
// general send beyond a route, every member and the own one; the driver
// update does nothing, and close only drops the routes and empties the
// database. Datagrams go out through the connection manager's back end.
#include "engine/core/KxObject.h"
#include "engine/core/KxRandom.h"
#include "engine/network/nNetworkCallback.h"
#include "engine/network/nNetworkTagChecker.h"

namespace nNetwork {

class BlockPool;
class Connect;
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
  // One datagram to the back end for a peer (-1: every peer): the
  // connection manager's peer-to-peer object takes it.
  virtual void sendDatagram(s32 peerId, const void* data, u32 length);
  // Flags as the protocols take them, plus 0x20: the destination is a route
  // index (0-3; others are dropped); bits 16-17 pick the protocol slot.
  virtual void send(const void* data, u32 length, s32 destination, u32 flags, u32 callbackIndex);
  // The driver has ended the session: received datagrams are ignored.
  bool isTerminated() const { return mTerminated; }
  void setTerminated(bool on) { mTerminated = on; }

  Transport* getTransport() const { return mpTransport; }
  Connect* getConnect() const { return mpConnect; }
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
  Connect* mpConnect = nullptr;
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
