#pragma once
// The connection manager of a session: opens routes to peers through the
// peer-to-peer back end, exchanges route keys, keeps routes alive with health
// checks, finds peers gone silent, reconnects directly or through a detour,
// closes failed routes, and tells the session's back end about all of it.
//
// The peer-to-peer object, close hold and relay support are set from
// outside: without a peer-to-peer object the manager stays idle; with both
// switches off (the default) no detours, link states or close holds happen.
// Everything runs on the game thread, in the session's network update.
#include "engine/core/KxObject.h"
#include "engine/network/nNetworkMemberCallback.h"
#include "engine/network/nNetworkPeerToPeer.h"
#include "engine/network/nNetworkRoute.h"

class cRemoteCall;

namespace nNetwork {

class Session;
class SessionDatabase;

// What the session's back end hears of the routes.
class ConnectReport {
 public:
  virtual ~ConnectReport() = default;
  virtual void onConnectFailed(u32 handle, const Route::Error& error) = 0;
  virtual void onRouteClosed(s32 route, const Route::Error& error) = 0;
  virtual void onRouteEstablished(u32 handle, s32 route) = 0;
  virtual void onEvent(s32 value) = 0;
};

class Connect : public KxObject, public PeerToPeerListener {
  KX_DECLARE_DTI(Connect)
 public:
  static constexpr u32 KEYLESS_LIMIT_MS = 60000;
  static constexpr u32 CONNECT_RETRY_MS = 60000;
  static constexpr u32 HEALTH_MS = 1000;
  static constexpr u32 LINK_STATE_MS = 3000;
  static constexpr u32 CONGESTED_MS = 8000;
  static constexpr u32 SILENT_MS = 4000;
  static constexpr u32 HOLD_MS = 10000;
  static constexpr u32 DETOUR_SILENCE_MS = 6000;
  // The error a peer's leave message gives its route.
  static constexpr u32 ERROR_LEFT = 0x8001003c;
  static constexpr u32 ERROR_HELD = 0x80010001;

  Connect();
  ~Connect() override;
  Connect(const Connect&) = delete;
  Connect& operator=(const Connect&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Enters the manager's receiver at callback index 2 of the session.
  virtual void setup(Session* session);
  virtual void update();
  virtual void sendMessage(s32 route, cRemoteCall* message);
  virtual void receiveMessage(s32 route, const void* data, u32 length);

  // Reports to the session back end through `report`; false when the
  // connect could not even start (the back end heard of it).
  bool connectTo(u32 handle, const KxNetUniqueId& peer, const Route::ConnectInfo& info);
  // error null: closed without one.
  void dropRoute(s32 route, const Route::Error* error);
  void dropAllRoutes();
  // True once no connect request is outstanding.
  bool prepareShutdown();
  void releasePeerToPeer();

  // ---- set from outside ----
  // Owned from here on; the old one is deleted.
  void setPeerToPeer(PeerToPeer* p2p);
  PeerToPeer* getPeerToPeer() const { return mpP2p; }
  void setReport(ConnectReport* report) { mpReport = report; }
  void setCloseHold(bool on) { mCloseHold = on; }
  bool isCloseHold() const { return mCloseHold; }
  void setRelaySupport(bool on) { mRelaySupport = on; }
  bool isRelaySupport() const { return mRelaySupport; }

  s32 getPendingCount() const { return mPending; }
  // The hold time of the last update.
  u32 getHoldTime() const { return mHold; }
  // Datagrams the session's transport sends go out here.
  void sendDatagram(s32 peerId, const void* data, u32 length);

  // ---- the back end's reports ----
  void forwardEvent(s32 value) override;
  void onDisconnected(s32 peerId, const Fatal& error) override;
  void onReceive(s32 peerId, const void* data, u32 length) override;
  void onConnectResult(u32 requestId, s32 peerId) override;
  void onConnectFailed(u32 requestId, const Fatal& error) override;

 private:
  SessionDatabase* database() const;
  void closeRoute(s32 index, const Route::Error* error);
  void cancelRequest(Route* route);
  void dispatch(s32 route, cRemoteCall* message);
  void sendLinkState(s32 route);
  s32 findRouteByRequest(u32 requestId) const;

  Session* mpSession = nullptr;
  PeerToPeer* mpP2p = nullptr;
  ConnectReport* mpReport = nullptr;
  s32 mPending = 0;
  bool mCloseHold = false;
  bool mRelaySupport = false;
  u32 mHold = 0;
  MemberCallback mReceiver{this, &Connect::receiveMessage};
};

}  // namespace nNetwork
