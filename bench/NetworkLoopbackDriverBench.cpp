// The hosting loopback driver's frame. The reference is the quiet frame: no
// connection has anything to say. Beside it, the frame while a connection
// that has not said hello floods its socket: before each frame the sockets
// are filled again as far as they take, so the frame has more waiting than
// any budget. Its time must stay near the quiet one, whatever is waiting.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "tests/support/KxLoopbackHost.h"

namespace {

struct Engine {
  Engine() { kxbench::startEngine(); }
};

// The engine comes up before the network system does.
struct Host : Engine, kxtest::LoopbackHost {};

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
