// The network library's hot roads. Queueing: push and pop of 64-byte entries
// through a block queue on the shared block pool, against a std::deque of
// byte vectors (the reference), both kept 32 entries deep as a send queue
// is. Signing: the keyed digest of a 512-byte datagram against a plain table
// CRC-32 of the same bytes.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/network/nNetworkBlockBuffer.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkPacket.h"

namespace {

constexpr u32 kEntry = 64;
constexpr u32 kDepth = 32;

nNetwork::BlockPool* sharedPool() {
  static nNetwork::BlockPool* pool = [] {
    kxbench::startEngine();
    auto* p = new nNetwork::BlockPool;
    p->setupFromAllocator(kxGetCategoryAllocator(KX_CATEGORY_NETWORK), nNetwork::BlockPool::SYSTEM_SIZE);
    return p;
  }();
  return pool;
}

void BM_BlockQueuePushPop(benchmark::State& state) {
  u8* table[128];
  nNetwork::BlockQueue queue;
  queue.setup(sharedPool(), 128, table);
  u8 entry[kEntry] = {1, 2, 3};
  u8 out[kEntry];
  for (u32 i = 0; i < kDepth; ++i) queue.push(entry, kEntry);
  for (auto _ : state) {
    queue.push(entry, kEntry);
    u32 len = kEntry;
    queue.pop(out, &len);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockQueuePushPop);

void BM_DequePushPop(benchmark::State& state) {
  kxbench::startEngine();
  std::deque<std::vector<u8>> queue;
  const std::vector<u8> entry(kEntry, 1);
  u8 out[kEntry];
  for (u32 i = 0; i < kDepth; ++i) queue.push_back(entry);
  for (auto _ : state) {
    queue.push_back(entry);
    std::copy(queue.front().begin(), queue.front().end(), out);
    queue.pop_front();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DequePushPop);

std::vector<u8> datagram() {
  std::vector<u8> d(512);
  for (u32 i = 0; i < 512; ++i) d[i] = u8(i * 31 + 7);
  return d;
}

void BM_DatagramDigest(benchmark::State& state) {
  kxbench::startEngine();
  const std::vector<u8> d = datagram();
  const nNetwork::PacketKey key = nNetwork::PacketKey::makeDefault();
  for (auto _ : state) benchmark::DoNotOptimize(nNetwork::PacketDigest::digestOf(d.data() + 4, 508, key));
  state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_DatagramDigest);

void BM_PlainCrc32(benchmark::State& state) {
  kxbench::startEngine();
  const std::vector<u8> d = datagram();
  for (auto _ : state) benchmark::DoNotOptimize(calcCrc32(d.data(), d.size(), 0xffffffffu));
  state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PlainCrc32);

}  // namespace

BENCHMARK_MAIN();
