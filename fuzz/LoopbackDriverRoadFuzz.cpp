// A joiner's bytes through the hosting session driver, as they arrive over
// its TCP connection: the input goes out on a real loopback connection in
// pieces the first byte chooses, the host's frames take it, and once the
// connection closes the host's table holds only the host again. A valid
// hello may take the joiner in for a while; nothing the bytes say may give
// more members than the table holds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace {

constexpr u8 LOOPBACK[4] = {127, 0, 0, 1};

struct Host {
  Host() {
    network.createSession();
    nNetwork::Session* s = network.getSession(0);
    u8 id[64] = {5, 0, 0, 0, 'h', 'o', 's', 't'};
    s->getDatabase()->setOwnId(id, sizeof id);
    const u8 info[nNetwork::LoopbackEntry::INFO_SIZE] = {4};
    driver = new nNetwork::LoopbackDriver(s, info);
    s->getDriver()->setDriver(driver);
    if (!driver->create(LOOPBACK, 0)) __builtin_trap();
  }
  sNetwork network;
  nNetwork::LoopbackDriver* driver = nullptr;
};

bool onlyHost(const nNetwork::LoopbackDriver* d) {
  for (s32 m = 1; m < 4; ++m)
    if (d->hasMember(m)) return false;
  return d->hasMember(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Host* host = new Host;
  if (size < 1) return 0;
  const size_t piece = size_t(data[0] % 64) + 1;
  ++data;
  --size;
  const s32 fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(host->driver->getPort());
  std::memcpy(&a.sin_addr.s_addr, LOOPBACK, 4);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) __builtin_trap();
  for (size_t at = 0; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    if (::send(fd, data + at, n, MSG_NOSIGNAL) < 0) break;  // the host closed it
    host->driver->wait(0);
    host->network.update();
  }
  // The joiner is done: the host must close its end, whether the joiner was
  // a member by then or still greeting (a greeting left open would take a
  // place from the next input).
  ::shutdown(fd, SHUT_WR);
  bool closed = false;
  for (int i = 0; i < 200 && !closed; ++i) {
    host->driver->wait(5);
    host->network.update();
    u8 b[2048];
    ssize_t n;
    while ((n = ::recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0) {
    }
    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  ::close(fd);
  if (!closed) __builtin_trap();
  if (!onlyHost(host->driver)) __builtin_trap();
  return 0;
}
