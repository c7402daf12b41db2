// Sessions between programs: this test program hosts, and peer programs
// built with the tests (each with its own network system, session,
// peer-to-peer context with its bridge id, and sockets) join it over TCP and meet over UDP, every datagram passing a
// fault link with loss, duplication and reordering. The library clock is the
// real one here: the peers run on it too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "engine/network/sNetwork.h"
#include "tests/engine/network/peer/LoopbackPeerTalk.h"
#include "platform/ios/NativeNetwork.h"
#include "tests/support/KxFaultLink.h"

extern char** environ;

namespace {

constexpr u8 LOOPBACK[4] = {127, 0, 0, 1};
// Long enough that a loaded machine's stall or a run of lost health
// messages (one a second, a tenth of them lost) never reads as a silent peer.
constexpr u32 UNRESPONSIVE_MS = 8000;
const char* const LOSS = "0.1";
const char* const DUPLICATE = "0.05";
const char* const REORDER = "0.1";

// A spawned peer: its pipes and the last line it said.
struct Peer {
  Peer(u16 port, u8 seed) {
    int in[2], out[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string args[] = {KX_LOOPBACK_PEER, std::to_string(port), std::to_string(seed),
                                std::to_string(seed * 7 + 1), LOSS, DUPLICATE, REORDER,
                                std::to_string(UNRESPONSIVE_MS)};
    char* argv[9] = {};
    for (u32 i = 0; i < 8; ++i) argv[i] = const_cast<char*>(args[i].c_str());
    EXPECT_EQ(posix_spawn(&pid, KX_LOOPBACK_PEER, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toPeer = in[1];
    fromPeer = out[0];
    ::fcntl(fromPeer, F_SETFL, O_NONBLOCK);
  }
  ~Peer() {
    if (toPeer >= 0) ::close(toPeer);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(fromPeer);
  }
  // Takes what the peer wrote; the last whole line counts.
  void read() {
    char b[1024];
    ssize_t n;
    while ((n = ::read(fromPeer, b, sizeof b)) > 0) {
      pending.append(b, size_t(n));
      size_t at;
      while ((at = pending.find('\n')) != std::string::npos) {
        said = pending.substr(0, at);
        pending.erase(0, at + 1);
      }
    }
  }
  // One field of the last line, -1 when not said yet.
  long field(const char* name) const {
    const std::string key = std::string(" ") + name + "=";
    const size_t at = said.find(key);
    return at == std::string::npos ? -1 : std::strtol(said.c_str() + at + key.size(), nullptr, 16);
  }
  // One command line to the peer.
  void say(const std::string& command) {
    const std::string line = command + "\n";
    ASSERT_EQ(::write(toPeer, line.data(), line.size()), ssize_t(line.size()));
  }
  void leave() { say("leave"); }
  // Status 0 within the limit.
  bool ends(u32 ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fromPeer, POLLIN, 0};
      ::poll(&p, 1, 10);
      read();
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
    }
    return false;
  }
  void killHard() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

  pid_t pid = -1;
  int toPeer = -1, fromPeer = -1;
  std::string pending, said;
};

struct Host {
  Host() {
    KxNetClock::setSource(nullptr);
    KxPropertyList list;
    network.registerProperties(&list);
    list.findProperty(KX_PROP_U32, "mUnresponsiveLimit")->setInteger(UNRESPONSIVE_MS);
    network.createSession();
    session = network.getSession(0);
    session->getDatabase()->setSelfKey(0x5EED0000u);
    EXPECT_TRUE(kxpeer::takeBridgeId(network, session));
    p2p = new nNetwork::SocketPeerToPeer;
    nNetwork::SocketAddress bind;
    bind.family = 4;
    std::memcpy(bind.bytes, LOOPBACK, 4);
    EXPECT_TRUE(p2p->open(bind));
    kxtest::FaultSettings faults;
    faults.loss = std::atof(LOSS);
    faults.duplicate = std::atof(DUPLICATE);
    faults.reorder = std::atof(REORDER);
    faults.reorderWindow = 3;
    faults.seed = 99;
    link = std::make_unique<kxtest::FaultLink>(faults, [this](const std::vector<u8>& d) {
      nNetwork::SocketAddress a;
      nNetwork::SocketAddress::readHead(d.data(), a);
      p2p->sendNow(a, d.data() + nNetwork::SocketAddress::HEAD_SIZE,
                   u32(d.size() - nNetwork::SocketAddress::HEAD_SIZE));
    });
    p2p->setOutlet([this](const nNetwork::SocketAddress& a, const u8* d, u32 n) {
      std::vector<u8> bytes(nNetwork::SocketAddress::HEAD_SIZE);
      a.writeHead(bytes.data());
      bytes.insert(bytes.end(), d, d + n);
      link->put(bytes, KxNetClock::now());
    });
    session->getConnect()->setPeerToPeer(p2p);
    u8 head[nNetwork::SocketAddress::HEAD_SIZE];
    p2p->getAddress().writeHead(head);
    driver = new nNetwork::LoopbackDriver(session, head);
    session->getDriver()->setDriver(driver);
    network.createVoiceChat();
    talk = std::make_unique<kxpeer::Talk>(session, network.getVoiceChat());
    EXPECT_TRUE(driver->create(LOOPBACK, 0));
  }
  void frame() {
    KxNetClock::update();
    network.update();
    if (live) {
      link->flush(KxNetClock::now());
      talk->frame();
      p2p->readSocket(2);
    } else {
      // Without a session of its own the host waits on what the peers say.
      std::vector<pollfd> fds;
      for (Peer* p : peers) fds.push_back(pollfd{p->fromPeer, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 10);
    }
    for (Peer* p : peers) p->read();
  }
  // Runs frames until done holds or the time is up.
  template <class F>
  bool runUntil(F done, u32 ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      frame();
    }
    return true;
  }
  void leave() {
    driver->leave();
    frame();
    session->close();
    live = false;
  }

  // Declared first, so it runs last: the bridge's threads end after the
  // network system stopped it, and the next test must not meet them.
  struct BridgeEnded {
    ~BridgeEnded() { EXPECT_TRUE(native::network::waitThreadsEnded(5000)); }
  } bridgeEnded;
  sNetwork network{kxpeer::bridgeSetup()};
  nNetwork::Session* session = nullptr;
  nNetwork::SocketPeerToPeer* p2p = nullptr;
  nNetwork::LoopbackDriver* driver = nullptr;
  std::unique_ptr<kxtest::FaultLink> link;
  std::unique_ptr<kxpeer::Talk> talk;
  std::vector<Peer*> peers;
  bool live = true;
};

TEST(ProcessSession, TwoPeerProgramsJoinTalkAndOneIsKilled) {
  Host host;
  const u16 port = host.driver->getPort();
  Peer a(port, 1);
  host.peers = {&a};
  ASSERT_TRUE(host.runUntil([&] { return a.field("own") == 1; })) << a.said;
  Peer b(port, 2);
  host.peers = {&a, &b};
  ASSERT_TRUE(host.runUntil([&] { return b.field("own") == 2; })) << b.said;

  // Everyone meets everyone; the runs of reliable messages arrive whole and
  // in order both ways, and every voice chat holds the other two.
  ASSERT_TRUE(host.runUntil([&] {
    return host.talk->inOrderMask() == 0b110 && a.field("inorder") == 0b101 && b.field("inorder") == 0b011 &&
           host.talk->voiceMask() == 0b110 && a.field("voice") == 0b101 && b.field("voice") == 0b011;
  })) << "host: " << host.talk->line(host.driver) << "\n1: " << a.said << "\n2: " << b.said;
  EXPECT_EQ(host.talk->getBad(), 0u);
  EXPECT_EQ(a.field("bad"), 0);
  EXPECT_EQ(b.field("bad"), 0);
  EXPECT_GT(host.link->getLost() + host.link->getDuplicated() + host.link->getReordered(), 0u);

  // Peer 2 dies without a word: the host hears its TCP connection close,
  // peer 1 finds its route silent within the unresponsive limit.
  b.killHard();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.runUntil([&] { return host.talk->memberMask() == 0b011 && a.field("members") == 0b011; },
                            UNRESPONSIVE_MS + 5000))
      << "host: " << host.talk->line(host.driver) << "\n1: " << a.said;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
  EXPECT_LE(took.count(), UNRESPONSIVE_MS + 2 * nNetwork::Connect::HEALTH_MS);
  ASSERT_TRUE(host.runUntil([&] { return host.talk->voiceMask() == 0b010 && a.field("voice") == 0b001; }, 2000));
  EXPECT_FALSE(host.session->getDatabase()->getMember(2)->isVoice());

  a.leave();
  EXPECT_TRUE(a.ends(5000));
  ASSERT_TRUE(host.runUntil([&] { return host.talk->memberMask() == 0b001; }));
}

TEST(ProcessSession, TheHostLeavingMakesTheLowestRemainingPeerHostAtBoth) {
  Host host;
  const u16 port = host.driver->getPort();
  Peer a(port, 1);
  host.peers = {&a};
  ASSERT_TRUE(host.runUntil([&] { return a.field("own") == 1; })) << a.said;
  Peer b(port, 2);
  host.peers = {&a, &b};
  ASSERT_TRUE(host.runUntil([&] { return a.field("members") == 0b111 && b.field("members") == 0b111; }))
      << a.said << "\n" << b.said;
  EXPECT_EQ(a.field("host"), 0);
  EXPECT_EQ(b.field("host"), 0);
  host.leave();
  ASSERT_TRUE(host.runUntil([&] {
    return a.field("host") == 1 && b.field("host") == 1 && a.field("members") == 0b110 && b.field("members") == 0b110;
  }))
      << a.said << "\n" << b.said;
  b.leave();
  a.leave();
  EXPECT_TRUE(b.ends(5000));
  EXPECT_TRUE(a.ends(5000));
}

// Both programs' views of the agreement agree: members, entry, match and
// terminate bits, the session's match state, and how often each heard a
// match and a terminate.
::testing::AssertionResult agree(Host& host, const Peer& peer, u32 members, u32 entry, u32 match, u32 terminate,
                                 u32 state, u32 heard) {
  using nNetwork::Member;
  const kxpeer::Talk& t = *host.talk;
  const u32 mine[] = {t.memberMask(), t.bitMask(Member::STATE_ENTRY), t.bitMask(Member::STATE_MATCH),
                      t.bitMask(Member::STATE_TERMINATE), t.matchState(), t.getMatchedCount() + t.getTerminatedCount()};
  const long theirs[] = {peer.field("members"), peer.field("entry"),     peer.field("match"), peer.field("terminate"),
                         peer.field("state"),   peer.field("matched") + peer.field("ended")};
  const u32 want[] = {members, entry, match, terminate, state, heard};
  for (u32 i = 0; i < 6; ++i)
    if (mine[i] != want[i] || theirs[i] != long(want[i]))
      return ::testing::AssertionFailure() << "host: " << t.line(host.driver) << "\npeer: " << peer.said;
  return ::testing::AssertionSuccess();
}

TEST(ProcessSession, EntryMatchAndTerminateAgreeBetweenTheHostAndAPeerProgram) {
  Host host;
  nNetwork::Match* match = host.session->getMatch();
  // Waits for both views, then says where they differ.
  auto expectAgree = [&](const Peer& peer, u32 entry, u32 matched, u32 terminated, u32 state, u32 heard) {
    host.runUntil([&] { return bool(agree(host, peer, 0b11, entry, matched, terminated, state, heard)); });
    EXPECT_TRUE(agree(host, peer, 0b11, entry, matched, terminated, state, heard));
  };
  // The host enters and starts a match alone.
  ASSERT_TRUE(match->enterEntry());
  ASSERT_TRUE(match->requestMatch());
  ASSERT_TRUE(host.runUntil([&] { return host.talk->matchState() == 1; }));

  // A peer joining the matched session hears the host's entry and the match
  // as it stands, which it is not in.
  Peer a(host.driver->getPort(), 1);
  host.peers = {&a};
  expectAgree(a, 0b01, 0b01, 0, 1, 1);

  // The peer's entry reaches the host; the host ends the match for both.
  a.say("entry");
  ASSERT_TRUE(host.runUntil([&] { return host.talk->bitMask(nNetwork::Member::STATE_ENTRY) == 0b11; })) << a.said;
  ASSERT_TRUE(match->requestTerminate());
  expectAgree(a, 0b11, 0b01, 0b01, 2, 2);

  // A second match takes both entered members, and its terminate both.
  ASSERT_TRUE(match->requestMatch());
  expectAgree(a, 0b11, 0b11, 0b01, 1, 3);
  ASSERT_TRUE(match->requestTerminate());
  expectAgree(a, 0b11, 0b11, 0b11, 2, 4);
  EXPECT_EQ(host.talk->getMatchedCount(), 2u);
  EXPECT_EQ(a.field("matched"), 2);

  a.leave();
  EXPECT_TRUE(a.ends(5000));
  ASSERT_TRUE(host.runUntil([&] { return host.talk->memberMask() == 0b001; }));
}

}  // namespace
