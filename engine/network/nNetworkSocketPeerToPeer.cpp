/*
 * Exchanges datagrams with peers over one non-blocking UDP socket and sets connections up with a
 * small hello exchange. A connect job sends asks until the other side answers with the same
 * number; handle then makes the address a peer, and updateJob reports its id to the listener.
 * update drives it all: it reads the socket, handles what came in, collects refusals from the
 * error queue and then runs the jobs. Payload is accepted from known peers only, and connecting or
 * answering is limited to the networks found when the socket was opened.
 */
#include "engine/network/nNetworkSocketPeerToPeer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "engine/network/KxNetClock.h"

namespace nNetwork {

namespace {

// A hello starts with these four bytes, then the kind in byte 4, zeros in bytes 5 to 7 and the
// number in bytes 8 to 11.
constexpr u8 HELLO_MAGIC[4] = {'K', 'X', 'P', 'H'};
enum : u8 { HELLO_ASK = 1, HELLO_ANSWER = 2 };

// Returns the length to pass to the socket calls, or 0 for a family other than 4 and 6, which
// sendNow takes as a reason not to send.
socklen_t toSockaddr(const SocketAddress& a, sockaddr_storage& out) {
  std::memset(&out, 0, sizeof out);
  if (a.family == 4) {
    auto* s = reinterpret_cast<sockaddr_in*>(&out);
    s->sin_family = AF_INET;
    s->sin_port = htons(a.port);
    std::memcpy(&s->sin_addr, a.bytes, 4);
    return sizeof *s;
  }
  if (a.family == 6) {
    auto* s = reinterpret_cast<sockaddr_in6*>(&out);
    s->sin6_family = AF_INET6;
    s->sin6_port = htons(a.port);
    std::memcpy(&s->sin6_addr, a.bytes, 16);
    return sizeof *s;
  }
  return 0;
}

bool fromSockaddr(const sockaddr* in, SocketAddress& out) {
  // Reset before anything else, so an IPv4 address leaves the last 12 bytes zero. operator==
  // compares all 16 and relies on that.
  out = SocketAddress();
  if (!in) return false;
  if (in->sa_family == AF_INET) {
    const auto* s = reinterpret_cast<const sockaddr_in*>(in);
    out.family = 4;
    out.port = ntohs(s->sin_port);
    std::memcpy(out.bytes, &s->sin_addr, 4);
    return true;
  }
  if (in->sa_family == AF_INET6) {
    const auto* s = reinterpret_cast<const sockaddr_in6*>(in);
    out.family = 6;
    out.port = ntohs(s->sin6_port);
    std::memcpy(out.bytes, &s->sin6_addr, 16);
    return true;
  }
  return false;
}

// Counts the leading one bits of a netmask and stops at the first zero. Mask bytes 255, 255, 240,
// 0 give 8 + 8 + 4 = 20. A null mask gives 0, a prefix that inNetwork matches with any address, so
// allowNetworks skips interfaces without a mask before it calls this.
u32 prefixOf(const sockaddr* mask) {
  SocketAddress m;
  if (!fromSockaddr(mask, m)) return 0;
  u32 bits = 0;
  const u32 n = m.family == 4 ? 4 : 16;
  for (u32 i = 0; i < n; ++i)
    for (s32 b = 7; b >= 0; --b) {
      if (!((m.bytes[i] >> b) & 1)) return bits;
      ++bits;
    }
  return bits;
}

// Compares the first prefix bits, highest bit of each byte first. With a prefix of 20, the third
// byte counts by its upper four bits: 0x11 and 0x1E match, 0x11 and 0x21 do not. The prefix must
// not exceed the address length in bits.
bool inNetwork(const u8* address, const u8* network, u32 prefix) {
  for (u32 i = 0; i < prefix; ++i) {
    const u8 bit = u8(0x80 >> (i % 8));
    if ((address[i / 8] & bit) != (network[i / 8] & bit)) return false;
  }
  return true;
}

// True for the wildcard address; the port plays no part.
bool isAny(const SocketAddress& a) {
  const u32 n = a.family == 4 ? 4 : 16;
  for (u32 i = 0; i < n; ++i)
    if (a.bytes[i]) return false;
  return true;
}

}  // namespace

// ---- SocketAddress ----

void SocketAddress::writeHead(u8* out) const {
  // Bytes past the 19 written below stay zero, so the same address always gives the same head.
  std::memset(out, 0, HEAD_SIZE);
  out[0] = family;
  // The port goes high byte first whatever the machine's byte order: 7777 is 0x1E61 and is written
  // as 0x1E, 0x61.
  out[1] = u8(port >> 8);
  out[2] = u8(port);
  std::memcpy(out + 3, bytes, 16);
}

bool SocketAddress::readHead(const u8* in, SocketAddress& out) {
  out = SocketAddress();
  if (!in || (in[0] != 4 && in[0] != 6)) return false;
  out.family = in[0];
  out.port = u16(in[1] << 8 | in[2]);
  // For IPv4 just four bytes are taken, so leftovers in the rest of the head cannot make two equal
  // addresses compare as different.
  std::memcpy(out.bytes, in + 3, out.family == 4 ? 4 : 16);
  return true;
}

bool SocketAddress::operator==(const SocketAddress& o) const {
  return family == o.family && port == o.port && std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
}

bool SocketAddress::isLoopback() const {
  if (family == 4) return bytes[0] == 127;
  if (family != 6) return false;
  for (u32 i = 0; i < 15; ++i)
    if (bytes[i]) return false;
  return bytes[15] == 1;
}

// ---- SocketPeerToPeer ----

SocketPeerToPeer::SocketPeerToPeer() {
  std::random_device device;
  // Numbers for the asks count up from a random start, so a late answer meant for an earlier
  // socket is unlikely to match a new ask.
  mNextNonce = device();
}

SocketPeerToPeer::~SocketPeerToPeer() {
  // The jobs end without reports: nobody listens any more.
  mpListener = nullptr;
  // Done in the destructor body, while mConnecting and the job handlers of this class still exist.
  mQueue.abortAll();
  close();
}

bool SocketPeerToPeer::open(const SocketAddress& bind) {
  // Reopening drops the old socket along with its peers and unread datagrams. Any failure below
  // leaves the object closed.
  close();
  const int family = bind.family == 6 ? AF_INET6 : AF_INET;
  if (bind.family != 4 && bind.family != 6) return false;
  mSocket = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (mSocket < 0) return false;
  const int on = 1;
  // Refusals (ICMP port unreachable) come back on the error queue with the
  // address they were for.
  if (family == AF_INET)
    setsockopt(mSocket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  else {
    setsockopt(mSocket, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    // Keeps IPv4 traffic off an IPv6 socket, so the addresses seen have the family of mAddress,
    // which isAllowed requires.
    setsockopt(mSocket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  sockaddr_storage a;
  const socklen_t n = toSockaddr(bind, a);
  if (::bind(mSocket, reinterpret_cast<sockaddr*>(&a), n) != 0) {
    close();
    return false;
  }
  socklen_t got = sizeof a;
  // A bind to port 0 lets the system choose one, so the real address is read back. allowNetworks
  // works from mAddress and must come after this.
  getsockname(mSocket, reinterpret_cast<sockaddr*>(&a), &got);
  fromSockaddr(reinterpret_cast<sockaddr*>(&a), mAddress);
  allowNetworks();
  return true;
}

// Peers vanish without a report to the listener. Entries in mConnecting stay, as they belong to
// jobs that are still in the queue. With mAllowed empty, isAllowed refuses any address until the
// next open.
void SocketPeerToPeer::close() {
  if (mSocket >= 0) ::close(mSocket);
  mSocket = -1;
  mPeers.clear();
  mInbox.clear();
  mAllowed.clear();
}

void SocketPeerToPeer::allowNetworks() {
  mAllowed.clear();
  // A socket bound to loopback reaches loopback only: the whole 127 block for IPv4, the single
  // address for IPv6.
  if (mAddress.isLoopback()) {
    Network n;
    n.family = mAddress.family;
    if (n.family == 4) {
      n.bytes[0] = 127;
      n.prefix = 8;
    } else {
      n.bytes[15] = 1;
      n.prefix = 128;
    }
    mAllowed.push_back(n);
    return;
  }
  // The bound address's interface, or every interface for a wildcard bind.
  ifaddrs* list = nullptr;
  // If the interfaces cannot be read, the list stays empty and connect jobs fail at start.
  if (getifaddrs(&list) != 0) return;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    SocketAddress address;
    if (!i->ifa_addr || !i->ifa_netmask || !fromSockaddr(i->ifa_addr, address)) continue;
    if (address.family != mAddress.family) continue;
    // Ports are cleared on both sides because operator== compares them too, and an interface
    // address has none to match.
    address.port = 0;
    SocketAddress own = mAddress;
    own.port = 0;
    if (!isAny(mAddress) && !(address == own)) continue;
    Network n;
    n.family = address.family;
    n.prefix = prefixOf(i->ifa_netmask);
    // The interface's own address serves as the network; its host bits do no harm, as inNetwork
    // looks at the prefix bits alone.
    std::memcpy(n.bytes, address.bytes, 16);
    mAllowed.push_back(n);
  }
  freeifaddrs(list);
}

bool SocketPeerToPeer::isAllowed(const SocketAddress& to) const {
  if (to.port == 0 || to.family != mAddress.family) return false;
  for (const Network& n : mAllowed)
    if (n.family == to.family && inNetwork(to.bytes, n.bytes, n.prefix)) return true;
  return false;
}

KxNetObject::Fatal SocketPeerToPeer::error(u32 no) {
  Fatal f;
  f.mNo = s32(no);
  f.mCause = 0;
  f.mNative = s32(0x80000000u);
  return f;
}

// Hellos and payload both leave through here, so an outlet that has been set sees everything this
// object sends, and the socket is then not used for sending.
void SocketPeerToPeer::out(const SocketAddress& to, const u8* data, u32 length) {
  if (mOutlet)
    mOutlet(to, data, length);
  else
    sendNow(to, data, length);
}

void SocketPeerToPeer::sendNow(const SocketAddress& to, const u8* data, u32 length) {
  // Failure is silent: a lost ask is repeated by updateJob, and payload is not sent again here.
  if (mSocket < 0) return;
  sockaddr_storage a;
  const socklen_t n = toSockaddr(to, a);
  if (!n) return;
  // A refusal reported here is read again from the error queue.
  (void)sendto(mSocket, data, length, 0, reinterpret_cast<sockaddr*>(&a), n);
}

// A negative peerId addresses each known peer. True means that at least one peer matched, not that
// anything arrived. The receiving side drops payload shorter than DATAGRAM_MIN, so callers have to
// send at least that much.
bool SocketPeerToPeer::send(s32 peerId, const void* data, u32 length) {
  if (!data || length == 0 || length > DATAGRAM_MAX) return false;
  bool any = false;
  for (const Peer& p : mPeers)
    if (peerId < 0 || p.id == peerId) {
      out(p.address, static_cast<const u8*>(data), length);
      any = true;
    }
  return any;
}

// Forgets the peer on this side only: nothing is sent to it and the listener is not called.
// Payload that still arrives from its address is dropped in handle.
void SocketPeerToPeer::disconnect(s32 peerId) {
  mPeers.erase(std::remove_if(mPeers.begin(), mPeers.end(), [&](const Peer& p) { return p.id == peerId; }),
               mPeers.end());
}

bool SocketPeerToPeer::getPeerAddress(s32 peerId, SocketAddress& out) const {
  for (const Peer& p : mPeers)
    if (p.id == peerId) {
      out = p.address;
      return true;
    }
  return false;
}

s32 SocketPeerToPeer::findPeer(const SocketAddress& address) const {
  for (const Peer& p : mPeers)
    if (p.address == address) return p.id;
  return -1;
}

// Moves waiting datagrams into mInbox without acting on them and returns how many were read;
// update handles them later. A waitMs of 0 skips the poll, and the non-blocking socket then
// returns at once when it is empty.
u32 SocketPeerToPeer::readSocket(u32 waitMs) {
  if (mSocket < 0) return 0;
  if (waitMs) {
    pollfd p{mSocket, POLLIN, 0};
    if (poll(&p, 1, int(waitMs)) != 1) return 0;
  }
  u32 read = 0;
  // Bounded: a flood must not hold the frame.
  for (u32 guard = 0; guard < 1024; ++guard) {
    u8 buffer[2048];
    sockaddr_storage from;
    socklen_t n = sizeof from;
    const ssize_t got = recvfrom(mSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
    if (got < 0) {
      // A refusal surfaces here once as well; the error queue tells whose.
      if (errno == ECONNREFUSED || errno == EINTR) continue;
      // Usually this means that the socket has nothing more to read.
      break;
    }
    ++read;
    ++mReadCount;
    Inbound in;
    if (!fromSockaddr(reinterpret_cast<sockaddr*>(&from), in.from)) continue;
    in.bytes.assign(buffer, buffer + got);
    mInbox.push_back(std::move(in));
  }
  return read;
}

void SocketPeerToPeer::readErrors() {
  if (mSocket < 0) return;
  for (u32 guard = 0; guard < 256; ++guard) {
    u8 data[64];
    u8 control[512];
    sockaddr_storage to;
    iovec io{data, sizeof data};
    msghdr m{};
    m.msg_name = &to;
    // For a message from the error queue, the name is the destination of the datagram that failed.
    // That is how a refusal is matched to a connect attempt or a peer.
    m.msg_namelen = sizeof to;
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (recvmsg(mSocket, &m, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
    bool refused = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
      if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
          (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
        sock_extended_err e;
        // Copied out instead of cast, so the control data needs no particular alignment.
        std::memcpy(&e, CMSG_DATA(c), sizeof e);
        // Other errors, such as an unreachable network, are read off the queue and ignored; an
        // attempt hit by one runs into its time limit.
        refused = refused || e.ee_errno == ECONNREFUSED;
      }
    }
    SocketAddress address;
    if (!refused || !fromSockaddr(reinterpret_cast<sockaddr*>(&to), address)) continue;
    for (Connecting& c : mConnecting)
      if (c.address == address && c.peerId < 0) c.refused = true;
    const s32 id = findPeer(address);
    if (id < 0) continue;
    // The peer is removed before the listener is told, so a call back into this object from
    // onDisconnected no longer finds it.
    disconnect(id);
    if (mpListener) mpListener->onDisconnected(id, error(P2P_ERROR_REFUSED));
  }
}

void SocketPeerToPeer::sendHello(Connecting& c, u8 kind) {
  u8 hello[HELLO_SIZE] = {};
  std::memcpy(hello, HELLO_MAGIC, 4);
  hello[4] = kind;
  hello[8] = u8(c.nonce >> 24);
  hello[9] = u8(c.nonce >> 16);
  hello[10] = u8(c.nonce >> 8);
  hello[11] = u8(c.nonce);
  out(c.address, hello, sizeof hello);
}

void SocketPeerToPeer::handle(const SocketAddress& from, const u8* data, u32 length) {
  // The length is tested first, so the magic and the number are read only from a buffer that is
  // long enough. A hello never reaches the listener, whatever its kind.
  if (length == HELLO_SIZE && std::memcmp(data, HELLO_MAGIC, 4) == 0) {
    const u32 nonce = u32(data[8]) << 24 | u32(data[9]) << 16 | u32(data[10]) << 8 | data[11];
    if (data[4] == HELLO_ASK) {
      // An answer to a forged source would aim datagrams at whoever it
      // names: only the networks this object may reach hear one.
      if (!isAllowed(from)) return;
      // A temporary that just carries the address and the asker's number into sendHello. The asker
      // does not become a peer: its payload is accepted only after this side's own connect to it
      // has been answered.
      Connecting answer;
      answer.address = from;
      answer.nonce = nonce;
      sendHello(answer, HELLO_ANSWER);
    } else if (data[4] == HELLO_ANSWER) {
      // Only the address we asked, with the number we sent it.
      for (Connecting& c : mConnecting) {
        // Attempts that already have a peer are skipped, so the answers to repeated asks change
        // nothing.
        if (c.peerId >= 0 || !(c.address == from) || c.nonce != nonce) continue;
        // Two attempts to the same address share one peer id. A new id comes from the counter, so
        // a peer that reconnects after a disconnect gets a different one.
        s32 id = findPeer(from);
        if (id < 0) {
          id = mNextPeerId++;
          mPeers.push_back({id, from});
        }
        c.peerId = id;
      }
    }
    return;
  }
  if (length < DATAGRAM_MIN || length > DATAGRAM_MAX) return;
  const s32 id = findPeer(from);
  if (id < 0) return;
  if (mpListener) mpListener->onReceive(id, data, length);
}

void SocketPeerToPeer::update() {
  readSocket(0);
  std::vector<Inbound> inbox;
  // The inbox is swapped out so that a listener that reads or closes the socket from onReceive
  // does not disturb the loop. Jobs run last and so see the answers and refusals of this same
  // update.
  inbox.swap(mInbox);
  for (const Inbound& in : inbox) handle(in.from, in.bytes.data(), u32(in.bytes.size()));
  readErrors();
  mQueue.update();
}

// The pointer lasts only until mConnecting next changes.
SocketPeerToPeer::Connecting* SocketPeerToPeer::findConnecting(u32 sequence) {
  for (Connecting& c : mConnecting)
    if (c.sequence == sequence) return &c;
  return nullptr;
}

bool SocketPeerToPeer::canStart(KxNetJob*) { return true; }

s32 SocketPeerToPeer::start(KxNetJob* job) {
  if (job->getId() != KX_NET_JOB_P2P_CONNECT) return -1;
  // Argument 0 is a pointer to an address head in the writeHead layout. The caller's bytes must
  // stay valid until the job starts; from then on the parsed copy is used.
  const u8* head = reinterpret_cast<const u8*>(uintptr_t(KxNetJobQueue::getArgument(job, 0)));
  Connecting c;
  c.sequence = job->getSequence();
  if (!SocketAddress::readHead(head, c.address) || !isAllowed(c.address)) return -1;
  c.nonce = mNextNonce++;
  mConnecting.push_back(c);
  return 0;
}

s32 SocketPeerToPeer::updateJob(KxNetJob* job) {
  Connecting* c = findConnecting(job->getSequence());
  if (!c || job->isAbort()) return -1;
  const u64 now = KxNetClock::now();
  if (c->peerId >= 0) {
    // Copied before the call because c points into mConnecting, which could change while the
    // listener runs.
    const s32 id = c->peerId;
    const u32 sequence = c->sequence;
    if (mpListener) mpListener->onConnectResult(sequence, id);
    return 1;
  }
  // The clock starts at the job's first update, not when it was posted, so time spent waiting in
  // the queue does not count towards the limit.
  if (c->tries == 0) c->started = now;
  const u64 age = now - c->started;
  if (c->refused || age >= CONNECT_LIMIT_MS) {
    if (mpListener) mpListener->onConnectFailed(c->sequence, error(c->refused ? P2P_ERROR_REFUSED : P2P_ERROR_CONNECT_TIMEOUT));
    return -1;
  }
  // The first ask leaves at age 0, the second after one HELLO_SPACING_MS, the third after two. A
  // long frame sends one ask per update until it has caught up. After HELLO_TRIES the job just
  // waits for an answer or the limit.
  if (c->tries < HELLO_TRIES && age >= c->tries * HELLO_SPACING_MS) {
    ++c->tries;
    sendHello(*c, HELLO_ASK);
  }
  return 0;
}

void SocketPeerToPeer::onJobFinish(KxNetJob* job) {
  // Only the attempt is removed; a peer it produced stays in mPeers until disconnect, a refusal or
  // close.
  mConnecting.erase(std::remove_if(mConnecting.begin(), mConnecting.end(),
                                   [&](const Connecting& c) { return c.sequence == job->getSequence(); }),
                    mConnecting.end());
}

void SocketPeerToPeer::onJobError(KxNetJob* job) {
  // Refused at start: an address this object may not reach.
  if (mpListener && !job->isAbort()) mpListener->onConnectFailed(job->getSequence(), error(P2P_ERROR_ADDRESS));
}

}  // namespace nNetwork
