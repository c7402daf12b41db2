// A joiner's bytes through the hosting session driver, as they arrive over
// its TCP connection: the input goes out on a real loopback connection in
// pieces the first byte chooses, the host's frames take it, and once the
// connection closes the host's table holds only the host again. A valid
// hello may take the joiner in for a while; nothing the bytes say may give
// more members than the table holds.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/KxLoopbackHost.h"

namespace {

bool onlyHost(const nNetwork::LoopbackDriver* d) {
  for (s32 m = 1; m < 4; ++m)
    if (d->hasMember(m)) return false;
  return d->hasMember(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* host = new kxtest::LoopbackHost;
  if (!host->ok) __builtin_trap();
  if (size < 1) return 0;
  const size_t piece = size_t(data[0] % 64) + 1;
  ++data;
  --size;
  const s32 fd = host->connect();
  if (fd < 0) __builtin_trap();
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
