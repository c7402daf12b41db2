// A session peer in a process of its own, for the tests of sessions between
// programs: its own network system with one session, UDP loopback socket
// behind a fault link, voice chat and TCP session driver. It joins the host
// on the port it is given, sends every other member a run of numbered
// reliable messages and voice bytes, and writes its view of the session to
// standard output as one line whenever it changes:
//   S own=<index> host=<index> members=<mask> voice=<mask> inorder=<mask> bad=<n>
//     entry=<mask> match=<mask> terminate=<mask> state=<1 matched, 2 ended>
//     matched=<n> ended=<n>
// (numbers in hexadecimal).
// A line on standard input is a command: "entry" enters the match's entry,
// "leave" leaves the session and ends the program; so does the end of
// standard input.
//
// Its unique id is its own bridge id.
//
// Arguments: host port, key seed (1-250), fault seed, loss, duplication,
// reordering (fractions), unresponsive limit (ms).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeSystem.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkMember.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "engine/network/sNetwork.h"
#include "tests/engine/network/peer/LoopbackPeerTalk.h"
#include "tests/support/KxFaultLink.h"

namespace {

using kxpeer::Talk;

constexpr u8 LOOPBACK[4] = {127, 0, 0, 1};

int run(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s port seed faultSeed loss duplicate reorder unresponsiveMs\n", argv[0]);
    return 2;
  }
  const u16 port = u16(std::atoi(argv[1]));
  const u8 seed = u8(std::atoi(argv[2]));
  kxtest::FaultSettings faults;
  faults.seed = u32(std::atoi(argv[3]));
  faults.loss = std::atof(argv[4]);
  faults.duplicate = std::atof(argv[5]);
  faults.reorder = std::atof(argv[6]);
  faults.reorderWindow = 3;
  const u32 unresponsive = u32(std::atoi(argv[7]));

  sNetwork network(kxpeer::bridgeSetup());
  KxPropertyList list;
  network.registerProperties(&list);
  list.findProperty(KX_PROP_U32, "mUnresponsiveLimit")->setInteger(unresponsive);
  network.createSession();
  nNetwork::Session* session = network.getSession(0);
  nNetwork::SessionDatabase* db = session->getDatabase();
  db->setSelfKey(0x5EED0000u | seed);
  if (!kxpeer::takeBridgeId(network, session)) {
    std::fprintf(stderr, "no bridge id\n");
    return 1;
  }

  auto* p2p = new nNetwork::SocketPeerToPeer;
  nNetwork::SocketAddress bind;
  bind.family = 4;
  std::memcpy(bind.bytes, LOOPBACK, 4);
  if (!p2p->open(bind)) {
    std::fprintf(stderr, "no UDP socket\n");
    delete p2p;
    return 1;
  }
  // One link for every destination: the address travels with the bytes.
  kxtest::FaultLink out(faults, [&](const std::vector<u8>& d) {
    nNetwork::SocketAddress a;
    nNetwork::SocketAddress::readHead(d.data(), a);
    p2p->sendNow(a, d.data() + nNetwork::SocketAddress::HEAD_SIZE, u32(d.size() - nNetwork::SocketAddress::HEAD_SIZE));
  });
  p2p->setOutlet([&](const nNetwork::SocketAddress& a, const u8* d, u32 n) {
    std::vector<u8> bytes(nNetwork::SocketAddress::HEAD_SIZE);
    a.writeHead(bytes.data());
    bytes.insert(bytes.end(), d, d + n);
    out.put(bytes, KxNetClock::now());
  });
  session->getConnect()->setPeerToPeer(p2p);
  u8 head[nNetwork::SocketAddress::HEAD_SIZE];
  p2p->getAddress().writeHead(head);
  auto* driver = new nNetwork::LoopbackDriver(session, head);
  session->getDriver()->setDriver(driver);
  network.createVoiceChat();

  Talk talk(session, network.getVoiceChat());
  if (!driver->join(LOOPBACK, port)) {
    std::fprintf(stderr, "cannot join\n");
    return 1;
  }
  std::string said, commands;
  bool leaving = false;
  for (;;) {
    KxNetClock::update();
    network.update();
    out.flush(KxNetClock::now());
    talk.frame();
    const std::string line = talk.line(driver);
    if (line != said) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      said = line;
    }
    if (leaving) break;
    // The frame's wait: datagrams, or a command.
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 0) > 0) {
      char b[64];
      const ssize_t n = ::read(0, b, sizeof b);
      if (n > 0) commands.append(b, size_t(n));
      bool leave = n <= 0;
      size_t at;
      while (!leave && (at = commands.find('\n')) != std::string::npos) {
        const std::string command = commands.substr(0, at);
        commands.erase(0, at + 1);
        if (command == "entry") session->getMatch()->enterEntry();
        leave = command == "leave";
      }
      if (leave) {
        // Leaves now; the next frame sends the leave message.
        if (session->getDriver()->getDriver() == driver) driver->leave();
        leaving = true;
        continue;
      }
    }
    if (session->getConnect()->getPeerToPeer()) p2p->readSocket(4);
  }
  session->close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  nativeInit();
  createMemoryRoot();
  initMemory();
  return run(argc, argv);
}
