#pragma once
// The peer-to-peer back end over one UDP socket (IPv4 or IPv6). A peer's
// connection information starts with its socket address: family (4 or 6),
// port (big-endian), 16 address bytes, 3 zero bytes. Connecting sends a
// hello to that address every third of a second for up to five seconds; the
// peer's answer makes it a connected peer with an id of this object. The
// connection manager tries a failed connect again only a minute later, and
// the peer's own connect to this side is of no use while this one is down,
// so a run of lost hellos or a loaded peer's stall must not end it. A hello
// is answered when it comes from a network this object may reach (below);
// hellos never reach the listener. Datagrams from
// addresses of no connected peer, and any below 8 or above 512 bytes, are
// dropped before anyone reads them. A port that refuses a datagram ends that
// peer.
//
// Connection information comes from other peers, so it may aim datagrams
// anywhere: only the networks this object was opened for are reached (the
// loopback network when bound to loopback, else the networks of the bound
// address's interfaces), and never port 0.
//
// The socket is read on the game thread, in update. Datagrams out pass an
// outlet, which tests replace with a faulty link.
#include <sys/socket.h>

#include <functional>
#include <vector>

#include "engine/network/nNetworkPeerToPeer.h"

namespace nNetwork {

struct SocketAddress {
  static constexpr u32 HEAD_SIZE = 22;
  u8 family = 0;  // 4 or 6; 0 none
  u16 port = 0;
  u8 bytes[16] = {};

  // The 22-byte head of a peer's connection information.
  void writeHead(u8* out) const;
  static bool readHead(const u8* in, SocketAddress& out);
  bool operator==(const SocketAddress& o) const;
  bool isLoopback() const;
};

class SocketPeerToPeer : public PeerToPeer {
 public:
  static constexpr u32 DATAGRAM_MIN = 8;
  static constexpr u32 DATAGRAM_MAX = 512;
  static constexpr u32 HELLO_TRIES = 15;
  static constexpr u64 HELLO_SPACING_MS = 333;
  static constexpr u64 CONNECT_LIMIT_MS = 5000;
  static constexpr u32 HELLO_SIZE = 12;

  using Outlet = std::function<void(const SocketAddress& to, const u8* data, u32 length)>;

  SocketPeerToPeer();
  ~SocketPeerToPeer() override;

  // Binds the socket (port 0: any free one); false when it cannot.
  bool open(const SocketAddress& bind);
  void close();
  bool isOpen() const { return mSocket >= 0; }
  // The bound address with its real port.
  const SocketAddress& getAddress() const { return mAddress; }
  bool isAllowed(const SocketAddress& to) const;

  void update() override;
  bool send(s32 peerId, const void* data, u32 length) override;
  void disconnect(s32 peerId) override;

  void setOutlet(Outlet outlet) { mOutlet = std::move(outlet); }
  // What the outlet finally calls: the datagram goes out of the socket.
  void sendNow(const SocketAddress& to, const u8* data, u32 length);
  // Reads what waits on the socket into the inbox, waiting at most waitMs
  // for the first datagram; the number read. update reads without waiting.
  u32 readSocket(u32 waitMs);
  // Datagrams read from the socket so far.
  u64 getReadCount() const { return mReadCount; }
  s32 getPeerCount() const { return s32(mPeers.size()); }
  // The peer's address; false for an unknown id.
  bool getPeerAddress(s32 peerId, SocketAddress& out) const;

  // ---- the job handler ----
  bool canStart(KxNetJob* job) override;
  s32 start(KxNetJob* job) override;
  s32 updateJob(KxNetJob* job) override;
  void onJobFinish(KxNetJob* job) override;
  void onJobError(KxNetJob* job) override;

 private:
  struct Peer {
    s32 id;
    SocketAddress address;
  };
  struct Connecting {
    u32 sequence = 0;
    SocketAddress address;
    u32 nonce = 0;
    u32 tries = 0;
    u64 started = 0;
    s32 peerId = -1;  // set by the answer
    bool refused = false;
  };
  struct Network {
    u8 family = 0;
    u8 bytes[16] = {};
    u32 prefix = 0;
  };
  void handle(const SocketAddress& from, const u8* data, u32 length);
  void readErrors();
  void sendHello(Connecting& c, u8 kind);
  void out(const SocketAddress& to, const u8* data, u32 length);
  Connecting* findConnecting(u32 sequence);
  s32 findPeer(const SocketAddress& address) const;
  void allowNetworks();
  static Fatal error(u32 no);

  int mSocket = -1;
  SocketAddress mAddress;
  std::vector<Network> mAllowed;
  std::vector<Peer> mPeers;
  std::vector<Connecting> mConnecting;
  struct Inbound {
    SocketAddress from;
    std::vector<u8> bytes;
  };
  std::vector<Inbound> mInbox;
  Outlet mOutlet;
  s32 mNextPeerId = 0;
  u32 mNextNonce = 0x4b58;
  u64 mReadCount = 0;
};

}  // namespace nNetwork
