#pragma once
// A second device on the loopback medium, driven by a test: its own peer id,
// session, advertiser and browser, and a record of every delegate call the
// medium makes on it. Invitations are kept for the test to answer (or, with
// autoAccept, accepted at once into its session).
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ios/MCLoopbackMedium.h"
#include "platform/ios/McPeerCodec.h"

namespace kxtest {

// A 36-character unique id numbered n.
inline std::string scriptedUniqueId(u32 n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012X", n, n);
  return text;
}

class McScriptedPeer : public MCSessionDelegate,
                       public MCNearbyServiceAdvertiserDelegate,
                       public MCNearbyServiceBrowserDelegate,
                       public std::enable_shared_from_this<McScriptedPeer> {
 public:
  struct Invitation {
    MCPeerIDRef from;
    std::string context;
    MCInvitationHandler answer;
  };
  struct Received {
    MCPeerIDRef from;
    std::vector<u8> bytes;
    bool decoded;
    McPeerValue message;
    std::string header() const {
      const McPeerValue* h = message.find("header", McPeerValue::TEXT);
      return h ? h->data : "";
    }
  };
  struct Found {
    MCPeerIDRef peer;
    bool hasInfo;
    MCDiscoveryInfo info;
  };

  static std::shared_ptr<McScriptedPeer> make(const std::string& name, u32 number) {
    auto p = std::make_shared<McScriptedPeer>();
    p->uniqueId = scriptedUniqueId(number);
    p->peer = std::make_shared<const MCPeerID>(name);
    p->session = MCSession::make(p->peer);
    p->session->setDelegate(p->weak_from_this());
    return p;
  }

  // Advertises with the info (null: none) under the service type.
  void advertise(const std::string& serviceType, const MCDiscoveryInfo* info) {
    advertiser = MCNearbyServiceAdvertiser::make(peer, info, serviceType);
    advertiser->setDelegate(weak_from_this());
    advertiser->startAdvertisingPeer();
  }
  // Advertises as a host does: its unique id and a member limit.
  void advertiseAsHost(const std::string& serviceType, const std::string& join = "4") {
    const MCDiscoveryInfo info{{"uid", uniqueId}, {"join", join}};
    advertise(serviceType, &info);
  }
  void browse(const std::string& serviceType) {
    browser = MCNearbyServiceBrowser::make(peer, serviceType);
    browser->setDelegate(weak_from_this());
    browser->startBrowsingForPeers();
  }
  // Invites the peer with this peer's unique id as the context.
  void invite(const MCPeerIDRef& host, const std::string& context) {
    browser->invitePeer(host, session, std::vector<u8>(context.begin(), context.end()), 10.0);
  }
  void send(const std::vector<u8>& bytes, const MCPeerIDRef& to) {
    s32 error = 0;
    session->sendData(bytes, {to}, MCSessionSendDataMode::Reliable, &error);
  }

  // ---- what the medium told it ----
  std::vector<Invitation> invitations() {
    std::lock_guard<std::mutex> l(mMutex);
    return mInvitations;
  }
  std::vector<Received> received() {
    std::lock_guard<std::mutex> l(mMutex);
    return mReceived;
  }
  std::vector<Found> found() {
    std::lock_guard<std::mutex> l(mMutex);
    return mFound;
  }
  // The last state the session heard for the peer.
  MCSessionState stateOf(const MCPeerIDRef& p) {
    std::lock_guard<std::mutex> l(mMutex);
    MCSessionState s = MCSessionState::NotConnected;
    for (const auto& e : mStates)
      if (e.first == p->getIdentity()) s = e.second;
    return s;
  }
  std::vector<s32> errors() {
    std::lock_guard<std::mutex> l(mMutex);
    return mErrors;
  }

  void sessionPeerDidChangeState(MCSession*, const MCPeerIDRef& p, MCSessionState state) override {
    std::lock_guard<std::mutex> l(mMutex);
    mStates.emplace_back(p->getIdentity(), state);
  }
  void sessionDidReceiveData(MCSession*, const std::vector<u8>& data, const MCPeerIDRef& from) override {
    Received r{from, data, false, {}};
    r.decoded = McPeerCodec::decode(data.data(), data.size(), &r.message);
    std::lock_guard<std::mutex> l(mMutex);
    mReceived.push_back(std::move(r));
  }
  void advertiserDidReceiveInvitation(MCNearbyServiceAdvertiser*, const MCPeerIDRef& from,
                                      const std::vector<u8>& context, const MCInvitationHandler& answer) override {
    if (autoAccept) answer(true, session);
    std::lock_guard<std::mutex> l(mMutex);
    mInvitations.push_back({from, std::string(context.begin(), context.end()), answer});
  }
  void advertiserDidNotStartAdvertising(MCNearbyServiceAdvertiser*, s32 error) override {
    std::lock_guard<std::mutex> l(mMutex);
    mErrors.push_back(error);
  }
  void browserFoundPeer(MCNearbyServiceBrowser*, const MCPeerIDRef& p, const MCDiscoveryInfo* info) override {
    std::lock_guard<std::mutex> l(mMutex);
    mFound.push_back({p, info != nullptr, info ? *info : MCDiscoveryInfo{}});
  }
  void browserLostPeer(MCNearbyServiceBrowser*, const MCPeerIDRef&) override {}
  void browserDidNotStartBrowsing(MCNearbyServiceBrowser*, s32 error) override {
    std::lock_guard<std::mutex> l(mMutex);
    mErrors.push_back(error);
  }

  std::string uniqueId;
  MCPeerIDRef peer;
  std::shared_ptr<MCSession> session;
  std::shared_ptr<MCNearbyServiceAdvertiser> advertiser;
  std::shared_ptr<MCNearbyServiceBrowser> browser;
  bool autoAccept = false;  // set before advertising

 private:
  std::mutex mMutex;
  std::vector<Invitation> mInvitations;
  std::vector<Received> mReceived;
  std::vector<Found> mFound;
  std::vector<std::pair<u64, MCSessionState>> mStates;
  std::vector<s32> mErrors;
};

}  // namespace kxtest
