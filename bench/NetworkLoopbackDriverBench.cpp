// The hosting loopback driver's frame. The reference is the quiet frame: no
// connection has anything to say. Beside it, the frame while a connection
// that has not said hello floods its socket: before each frame the sockets
// are filled again as far as they take, so the frame has more waiting than
// any budget. Its time must stay near the quiet one, whatever is waiting.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"

namespace {

constexpr u8 kLoopback[4] = {127, 0, 0, 1};

struct Engine {
  Engine() { kxbench::startEngine(); }
};

struct Host {
  Host() {
    network.createSession();
    nNetwork::Session* s = network.getSession(0);
    u8 id[64] = {5, 0, 0, 0, 'h', 'o', 's', 't'};
    s->getDatabase()->setOwnId(id, sizeof id);
    const u8 info[nNetwork::LoopbackEntry::INFO_SIZE] = {4};
    driver = new nNetwork::LoopbackDriver(s, info);
    s->getDriver()->setDriver(driver);
    ok = driver->create(kLoopback, 0);
  }
  s32 connect() const {
    const s32 fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(driver->getPort());
    std::memcpy(&a.sin_addr.s_addr, kLoopback, 4);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  Engine engine;
  sNetwork network;
  nNetwork::LoopbackDriver* driver = nullptr;
  bool ok = false;
};

void BM_QuietFrame(benchmark::State& state) {
  Host host;
  if (!host.ok) {
    state.SkipWithError("no listening socket");
    return;
  }
  for (auto _ : state) host.network.update();
}
BENCHMARK(BM_QuietFrame);

void BM_FrameWithAFloodingGreeting(benchmark::State& state) {
  Host host;
  if (!host.ok) {
    state.SkipWithError("no listening socket");
    return;
  }
  // Bytes that fault at once when looked at: a length over the limit.
  const std::vector<u8> chunk(64 * 1024, 0x5a);
  s32 fd = -1;
  u64 queued = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (fd < 0) fd = host.connect();
    for (;;) {
      const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) break;
      queued += u64(n);
    }
    state.ResumeTiming();
    host.network.update();
    state.PauseTiming();
    // The host closes a faulted connection: the next frame gets a new one.
    u8 b[16];
    const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      ::close(fd);
      fd = -1;
    }
    state.ResumeTiming();
  }
  if (fd >= 0) ::close(fd);
  state.counters["queued_per_frame"] = benchmark::Counter(double(queued), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameWithAFloodingGreeting);

}  // namespace

BENCHMARK_MAIN();
