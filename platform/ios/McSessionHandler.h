#pragma once
// One platform session with its advertiser (host, mode 0) or browser
// (client, mode 1): the servers found by browsing, the members (at most
// four), the member introductions exchanged with the peers, and the
// platform's delegate calls turned into the module's reports.
//
// Peers are not trusted: a unique id must be a 36-character text, a member
// limit a number 0-8; member introductions count only from the server a
// client has joined, and engine data only from joined members.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NativeThread.h"
#include "platform/ios/MCLoopbackMedium.h"
#include "platform/ios/McSessionObject.h"

struct McPeerValue;

class McSessionHandler : public MCSessionDelegate,
                         public MCNearbyServiceAdvertiserDelegate,
                         public MCNearbyServiceBrowserDelegate,
                         public std::enable_shared_from_this<McSessionHandler> {
 public:
  using ObjectRef = std::shared_ptr<McSessionObject>;
  using ObjectArray = std::vector<ObjectRef>;

  static constexpr s32 MODE_HOST = 0;
  static constexpr s32 MODE_CLIENT = 1;
  // Connection states the delegate passes on.
  static constexpr s32 STATE_CONNECTED = 2;
  static constexpr s32 STATE_NOT_CONNECTED = 3;
  static constexpr s32 STATE_CONNECTING = 4;
  static constexpr f64 INVITATION_TIMEOUT_SECONDS = 10.0;

  static std::shared_ptr<McSessionHandler> make();
  McSessionHandler();
  // Takes and releases the module lock once.
  ~McSessionHandler() override;
  McSessionHandler(const McSessionHandler&) = delete;
  McSessionHandler& operator=(const McSessionHandler&) = delete;

  // With the module lock held: a session on the module's own peer id, and a
  // browser that starts browsing (client) or an advertiser offering the
  // module's member limit (host) under the service type; name is the own
  // unique id.
  void create(const std::string& serviceType, const std::string& name, s32 mode);
  // Releases the session, the advertiser and the browser on a thread of
  // their own, so that a delegate call in flight never meets a freed
  // delegate.
  void destroy();
  void setAvailable(bool available);
  // With the module lock held: invites the found server of that unique id;
  // an unknown server sets status 11 and sends nothing.
  void connect(const std::string& serverUniqueId);
  // Disconnects and forgets the server when one is set and no member has
  // joined; whether it did.
  bool connectAbort();
  void disconnectAll();
  // Disconnects the whole session, whatever peer it is given.
  void disconnect(const MCPeerIDRef& peer);
  // The display name of a member or found server of that unique id.
  bool getPeerName(const std::string& uniqueId, std::string* name);
  void send(const std::vector<u8>& data, const std::vector<MCPeerIDRef>& peers, MCSessionSendDataMode mode);
  void sendAll(const std::vector<u8>& data, MCSessionSendDataMode mode);
  // Joined members.
  s32 getMemberCount();
  // Index in the array, or -1.
  static s32 getIdListIndex(const ObjectArray& array, const MCPeerIDRef& peer);
  static s32 getIdListIndex(const ObjectArray& array, const std::string& uniqueId);
  void releaseServerPeerId();
  std::string getServerPeerId();

  // The platform's calls, as their delegate methods turn them.
  void updateServerList(const MCPeerIDRef& peer, const MCDiscoveryInfo* info, bool found);
  void updateConnectState(const MCPeerIDRef& peer, s32 state);
  static const char* stringForPeerConnectionState(MCSessionState state);

  void lock() { nativeMutexLock(&mMutex); }
  void unlock() { nativeMutexUnlock(&mMutex); }
  // Copies of the arrays.
  ObjectArray getSessionArray();
  ObjectArray getMemberArray();
  s32 getMode() {
    NativeScopedLock hold(&mMutex);
    return mMode;
  }

  // ---- delegates ----
  void sessionPeerDidChangeState(MCSession* session, const MCPeerIDRef& peer, MCSessionState state) override;
  void sessionDidReceiveData(MCSession* session, const std::vector<u8>& data, const MCPeerIDRef& peer) override;
  void advertiserDidReceiveInvitation(MCNearbyServiceAdvertiser* advertiser, const MCPeerIDRef& peer,
                                      const std::vector<u8>& context, const MCInvitationHandler& handler) override;
  void advertiserDidNotStartAdvertising(MCNearbyServiceAdvertiser* advertiser, s32 error) override;
  void browserFoundPeer(MCNearbyServiceBrowser* browser, const MCPeerIDRef& peer,
                        const MCDiscoveryInfo* info) override;
  void browserLostPeer(MCNearbyServiceBrowser* browser, const MCPeerIDRef& peer) override;
  void browserDidNotStartBrowsing(MCNearbyServiceBrowser* browser, s32 error) override;

 private:
  struct Reserve {
    std::shared_ptr<MCSession> session;
    std::shared_ptr<MCNearbyServiceAdvertiser> advertiser;
    std::shared_ptr<MCNearbyServiceBrowser> browser;
  };
  // On the release thread.
  void releaseSessionObject(Reserve reserve);
  // Under the handler lock: sends message "1" about a member to every member
  // and message "2" (the joined members) to it.
  void sendPeerInfoAll(const MCPeerIDRef& peer, const std::string& uniqueId);
  void sendPeerInfo(const MCPeerIDRef& peer);
  // Under the handler lock: a member introduced by the server; true when it
  // joins by it. Records dropped go to `dropped`, freed after the lock.
  bool introduceMember(const MCPeerIDRef& peer, const std::string& uniqueId);
  void receiveIntroductions(const McPeerValue& message, const MCPeerIDRef& sender, char header);
  std::shared_ptr<MCSession> session();

  MCPeerIDRef mpPeerId;
  std::shared_ptr<MCSession> mpSession;
  std::string mpServerPeerId;
  ObjectArray mpSessionArray;
  ObjectArray mpMemberArray;
  NativeMutex mMutex;
  std::shared_ptr<MCNearbyServiceAdvertiser> mpNearbyServiceAdvertiser;
  std::shared_ptr<MCNearbyServiceBrowser> mpNearbyBrowser;
  s32 mMode = MODE_CLIENT;
  s32 mMemberLimit = 0;
  std::string mOwnUniqueId;
};
