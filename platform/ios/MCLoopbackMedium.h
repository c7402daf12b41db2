#pragma once
// The platform's nearby-device connections, as a medium of our own inside the
// process: advertisers publish discovery information, browsers are told of
// the peers that appear and disappear, invitations carry a context and time
// out, and sessions joined by an accepted invitation (with every session
// already joined to the host's, as the platform meshes them) report their
// connection states and deliver data. Every delegate call is made on the
// medium's own thread, one at a time and in the order the medium saw the
// causes, as the platform calls its delegates on threads of its own.
// Nothing leaves the process and no socket is opened.
//
// Objects are made through their make functions and held by shared
// pointers; delegates are held weakly, so a delegate released while a call
// is queued is simply not called.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

// The platform's error codes.
enum MCErrorCode : s32 {
  MCErrorUnknown = 0,
  MCErrorNotConnected = 1,
  MCErrorInvalidParameter = 2,
  MCErrorUnsupported = 3,
  MCErrorTimedOut = 4,
  MCErrorCancelled = 5,
  MCErrorUnavailable = 6,
};

enum class MCSessionState : s32 { NotConnected = 0, Connecting = 1, Connected = 2 };
enum class MCSessionSendDataMode : s32 { Reliable = 0, Unreliable = 1 };

// A peer's identity: equal peer ids have the same identity value; a copy or
// a decoded record of a peer id is equal to it.
class MCPeerID {
 public:
  // A new identity, unique in the process.
  explicit MCPeerID(std::string displayName);
  // An identity read from a record.
  MCPeerID(u64 identity, std::string displayName) : mIdentity(identity), mDisplayName(std::move(displayName)) {}
  const std::string& getDisplayName() const { return mDisplayName; }
  u64 getIdentity() const { return mIdentity; }
  bool isEqual(const MCPeerID& other) const { return mIdentity == other.mIdentity; }

 private:
  u64 mIdentity;
  std::string mDisplayName;
};
using MCPeerIDRef = std::shared_ptr<const MCPeerID>;

// A discovery information dictionary (text to text).
using MCDiscoveryInfo = std::map<std::string, std::string>;

class MCSession;
class MCNearbyServiceAdvertiser;
class MCNearbyServiceBrowser;

class MCSessionDelegate {
 public:
  virtual ~MCSessionDelegate() = default;
  virtual void sessionPeerDidChangeState(MCSession* session, const MCPeerIDRef& peer, MCSessionState state) = 0;
  virtual void sessionDidReceiveData(MCSession* session, const std::vector<u8>& data, const MCPeerIDRef& peer) = 0;
};

// The answer to an invitation: accept with the session to join, or decline.
// Only the first answer counts; none before the invitation's time-out is a
// decline.
using MCInvitationHandler = std::function<void(bool accept, const std::shared_ptr<MCSession>& session)>;

class MCNearbyServiceAdvertiserDelegate {
 public:
  virtual ~MCNearbyServiceAdvertiserDelegate() = default;
  virtual void advertiserDidReceiveInvitation(MCNearbyServiceAdvertiser* advertiser, const MCPeerIDRef& peer,
                                              const std::vector<u8>& context, const MCInvitationHandler& handler) = 0;
  virtual void advertiserDidNotStartAdvertising(MCNearbyServiceAdvertiser* advertiser, s32 error) = 0;
};

class MCNearbyServiceBrowserDelegate {
 public:
  virtual ~MCNearbyServiceBrowserDelegate() = default;
  // info is null when the peer advertises none.
  virtual void browserFoundPeer(MCNearbyServiceBrowser* browser, const MCPeerIDRef& peer,
                                const MCDiscoveryInfo* info) = 0;
  virtual void browserLostPeer(MCNearbyServiceBrowser* browser, const MCPeerIDRef& peer) = 0;
  virtual void browserDidNotStartBrowsing(MCNearbyServiceBrowser* browser, s32 error) = 0;
};

class MCSession : public std::enable_shared_from_this<MCSession> {
 public:
  static std::shared_ptr<MCSession> make(MCPeerIDRef myPeer);
  explicit MCSession(MCPeerIDRef myPeer) : mMyPeer(std::move(myPeer)) {}
  // Leaves every link, as disconnect does.
  ~MCSession();
  MCSession(const MCSession&) = delete;
  MCSession& operator=(const MCSession&) = delete;

  void setDelegate(std::weak_ptr<MCSessionDelegate> delegate);
  const MCPeerIDRef& getMyPeerID() const { return mMyPeer; }
  std::vector<MCPeerIDRef> getConnectedPeers() const;
  // Queues the bytes to every listed peer that is linked to this session;
  // false (error MCErrorNotConnected) when one of them is not, or the list
  // is empty.
  bool sendData(const std::vector<u8>& data, const std::vector<MCPeerIDRef>& peers, MCSessionSendDataMode mode,
                s32* error);
  // Leaves every link and withdraws this session's pending invitations:
  // each peer and this session's delegate are told NotConnected. The
  // session may be invited or invite again.
  void disconnect();

 private:
  friend class MCLoopbackMedium;
  friend class MCNearbyServiceBrowser;
  struct Link {
    MCPeerIDRef peer;  // the remote session's peer id
    MCSession* remote;
  };
  MCPeerIDRef mMyPeer;
  // Guarded by the medium's lock.
  std::weak_ptr<MCSessionDelegate> mDelegate;
  std::vector<Link> mLinks;
};

class MCNearbyServiceAdvertiser : public std::enable_shared_from_this<MCNearbyServiceAdvertiser> {
 public:
  // info may be null.
  static std::shared_ptr<MCNearbyServiceAdvertiser> make(MCPeerIDRef peer, const MCDiscoveryInfo* info,
                                                         std::string serviceType);
  MCNearbyServiceAdvertiser(MCPeerIDRef peer, const MCDiscoveryInfo* info, std::string serviceType);
  // Stops advertising.
  ~MCNearbyServiceAdvertiser();
  MCNearbyServiceAdvertiser(const MCNearbyServiceAdvertiser&) = delete;
  MCNearbyServiceAdvertiser& operator=(const MCNearbyServiceAdvertiser&) = delete;

  void setDelegate(std::weak_ptr<MCNearbyServiceAdvertiserDelegate> delegate);
  const MCPeerIDRef& getMyPeerID() const { return mPeer; }
  // Browsers of the service type find this peer; a service type the
  // platform refuses (1-15 lower-case letters, digits and single inner
  // hyphens) reports MCErrorInvalidParameter to the delegate instead.
  void startAdvertisingPeer();
  // Browsers lose this peer.
  void stopAdvertisingPeer();

 private:
  friend class MCLoopbackMedium;
  friend class MCNearbyServiceBrowser;
  MCPeerIDRef mPeer;
  bool mHasInfo;
  MCDiscoveryInfo mInfo;
  std::string mServiceType;
  // Guarded by the medium's lock.
  std::weak_ptr<MCNearbyServiceAdvertiserDelegate> mDelegate;
  bool mAdvertising = false;
};

class MCNearbyServiceBrowser : public std::enable_shared_from_this<MCNearbyServiceBrowser> {
 public:
  static std::shared_ptr<MCNearbyServiceBrowser> make(MCPeerIDRef peer, std::string serviceType);
  MCNearbyServiceBrowser(MCPeerIDRef peer, std::string serviceType)
      : mPeer(std::move(peer)), mServiceType(std::move(serviceType)) {}
  ~MCNearbyServiceBrowser();
  MCNearbyServiceBrowser(const MCNearbyServiceBrowser&) = delete;
  MCNearbyServiceBrowser& operator=(const MCNearbyServiceBrowser&) = delete;

  void setDelegate(std::weak_ptr<MCNearbyServiceBrowserDelegate> delegate);
  const MCPeerIDRef& getMyPeerID() const { return mPeer; }
  // Found reports for every peer advertising the service type, now and
  // later; an invalid service type reports MCErrorInvalidParameter.
  void startBrowsingForPeers();
  void stopBrowsingForPeers();
  // Invites an advertising peer into the session with the context bytes;
  // the session's delegate hears Connecting for the peer, then Connected
  // when it accepts, or NotConnected when it declines, is not advertising
  // or has not answered within the time-out.
  void invitePeer(const MCPeerIDRef& peer, const std::shared_ptr<MCSession>& session,
                  const std::vector<u8>& context, f64 timeoutSeconds);

 private:
  friend class MCLoopbackMedium;
  MCPeerIDRef mPeer;
  std::string mServiceType;
  // Guarded by the medium's lock.
  std::weak_ptr<MCNearbyServiceBrowserDelegate> mDelegate;
  bool mBrowsing = false;
};

// The medium itself: one for the process, never destroyed (its thread may be
// waiting when the process ends).
class MCLoopbackMedium {
 public:
  static MCLoopbackMedium& get();

  // ---- for tests ----
  // True once no delegate call is queued or running (pending invitations
  // may remain); false when that does not happen within the limit.
  bool waitUntilIdle(u32 limitMs);
  // A stepped clock for invitation time-outs instead of the monotonic one;
  // advanceClock moves it on (and lets the medium thread see the time).
  void setManualClock(bool on);
  void advanceClock(u32 ms);
  // The next advertiser or browser start fails with the platform error.
  void failNextAdvertising(s32 error);
  void failNextBrowsing(s32 error);
  // Invitations sent and not yet answered or timed out.
  u32 getPendingInvitationCount();

  // Whether the platform takes the service type.
  static bool isValidServiceType(const std::string& type);

 private:
  friend class MCSession;
  friend class MCNearbyServiceAdvertiser;
  friend class MCNearbyServiceBrowser;

  struct Invitation {
    u64 id;
    MCSession* inviter;
    MCPeerIDRef inviterPeer;
    MCPeerIDRef invitee;
    u64 deadlineMs;
  };

  MCLoopbackMedium() = default;
  u64 nowLocked() const;
  // Under the lock: queues a call for the medium thread (started at the
  // first).
  void postLocked(std::function<void()> call);
  void threadMain();
  void expireLocked();

  // Under the lock: the delegate calls for one object.
  void postSessionState(MCSession* session, const MCPeerIDRef& peer, MCSessionState state);
  void linkLocked(MCSession* a, MCSession* b);
  void disconnectLocked(MCSession* session);
  void answerInvitation(u64 id, bool accept, const std::shared_ptr<MCSession>& session);

  void advertiserStart(MCNearbyServiceAdvertiser* advertiser);
  void advertiserStop(MCNearbyServiceAdvertiser* advertiser, bool destroying);
  void browserStart(MCNearbyServiceBrowser* browser);
  void browserStop(MCNearbyServiceBrowser* browser, bool destroying);

  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mIdle;
  std::deque<std::function<void()>> mQueue;
  bool mThreadStarted = false;
  bool mRunning = false;  // a call is being made
  bool mManualClock = false;
  u64 mManualNowMs = 0;
  u64 mNextInvitationId = 1;
  s32 mFailAdvertising = -1;
  s32 mFailBrowsing = -1;
  std::vector<MCNearbyServiceAdvertiser*> mAdvertisers;  // advertising now
  std::vector<MCNearbyServiceBrowser*> mBrowsers;        // browsing now
  std::vector<Invitation> mInvitations;
};
