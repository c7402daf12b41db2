// A hosting loopback session on 127.0.0.1 with a chosen port, and plain TCP
// connections to it: the joiner's side is raw bytes, so that a bench or a
// fuzz target can say anything a peer might.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace kxtest {

inline constexpr u8 kLoopbackAddress[4] = {127, 0, 0, 1};

struct LoopbackHost {
  LoopbackHost() {
    network.createSession();
    nNetwork::Session* s = network.getSession(0);
    u8 id[64] = {5, 0, 0, 0, 'h', 'o', 's', 't'};
    s->getDatabase()->setOwnId(id, sizeof id);
    const u8 info[nNetwork::LoopbackEntry::INFO_SIZE] = {4};
    driver = new nNetwork::LoopbackDriver(s, info);
    s->getDriver()->setDriver(driver);
    ok = driver->create(kLoopbackAddress, 0);
  }
  // A connected socket, or -1.
  s32 connect() const {
    const s32 fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(driver->getPort());
    std::memcpy(&a.sin_addr.s_addr, kLoopbackAddress, 4);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  sNetwork network;
  nNetwork::LoopbackDriver* driver = nullptr;
  bool ok = false;
};

}  // namespace kxtest
