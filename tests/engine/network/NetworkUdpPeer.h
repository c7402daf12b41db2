#pragma once
// A UDP socket on the loopback address for the network tests: datagrams go
// out through a link that can change one byte, and come in with a wait on the
// socket (at most 5 s), never a sleep.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "engine/core/KxTypes.h"

namespace kxnettest {

class UdpPeer {
 public:
  UdpPeer() {
    mSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (mSocket >= 0 && bind(mSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      socklen_t n = sizeof a;
      getsockname(mSocket, reinterpret_cast<sockaddr*>(&a), &n);
      mPort = ntohs(a.sin_port);
    }
  }
  ~UdpPeer() {
    if (mSocket >= 0) close(mSocket);
  }
  bool isOpen() const { return mPort != 0; }
  u16 getPort() const { return mPort; }

  // Through the link: `damage` changes one byte of the copy that goes out.
  bool sendTo(const UdpPeer& to, const std::vector<u8>& datagram, int damage = -1) const {
    std::vector<u8> out = datagram;
    if (damage >= 0) out[size_t(damage)] ^= 0x20;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(to.mPort);
    return sendto(mSocket, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
           ssize_t(out.size());
  }

  // The next datagram and the port it came from, waiting at most waitMs.
  std::vector<u8> receiveFrom(u16& port, int waitMs = 5000) const {
    port = 0;
    pollfd p{mSocket, POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return {};
    std::vector<u8> in(2048);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    const ssize_t got = recvfrom(mSocket, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&a), &n);
    in.resize(got > 0 ? size_t(got) : 0);
    port = ntohs(a.sin_port);
    return in;
  }

  // The next datagram, waiting at most waitMs (5 s) for it; empty when none came.
  std::vector<u8> receive(int waitMs = 5000) const {
    pollfd p{mSocket, POLLIN, 0};
    if (poll(&p, 1, waitMs) != 1) return {};
    std::vector<u8> in(2048);
    const ssize_t n = recv(mSocket, in.data(), in.size(), 0);
    in.resize(n > 0 ? size_t(n) : 0);
    return in;
  }

 private:
  int mSocket = -1;
  u16 mPort = 0;
};

}  // namespace kxnettest
