// Every member of a 64 MiB archive loaded through the resource manager (the
// sequential reader of a requested archive, and the batch that the decode
// thread inflates from an asynchronous file), against inflating the same
// members directly with zlib in one loop: into one reused buffer (zlib alone),
// and into a fresh buffer per member held until the archive would be released
// (what every real load also pays: the allocation and its first-touch page
// faults). Throughput is unpacked bytes; "page_faults" counts the minor faults
// of the whole process per iteration.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "tools/builders/KxArchiveBuilder.h"

// A resource that reads its whole file into one block, as most resources do.
class rBenchBlob : public cResource {
  KX_DECLARE_DTI(rBenchBlob)
 public:
  const char* getExtension() const override { return "bnb"; }
  bool load(KxStream* stream) override {
    mSize = stream->getSize();
    mData.reset(new (std::nothrow) u8[mSize]);
    return mData && stream->read(mData.get(), mSize) == mSize;
  }

 private:
  std::unique_ptr<u8[]> mData;
  u32 mSize = 0;
};
KX_DEFINE_DTI(rBenchBlob, cResource, 0);

namespace {

constexpr u32 kArchiveBytes = 64u << 20;
constexpr u32 kMemberBytes = 1u << 20;

struct Member {
  u32 offset, compressed, unpacked;
};

struct Fixture {
  std::string root;
  std::string bytes;
  std::vector<Member> members;
  u64 unpacked = 0;
  sResource* manager = nullptr;

  Fixture() {
    nativeInit();
    createMemoryRoot();
    initMemory();
    char pattern[] = "/tmp/kxbench-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "";
    // Members that zlib packs to about half: blocks of noise between blocks of text.
    KxArchiveBuilder b;
    std::string text;
    while (text.size() < 4096) text += "The witness stands; the court record holds the evidence. ";
    text.resize(4096);
    u64 size = 8;
    for (u32 i = 0; size < kArchiveBytes; ++i) {
      std::string data;
      for (u32 block = 0; data.size() < kMemberBytes; ++block)
        data += (block & 1) ? KxArchiveBuilder::noise(4096, i * 1000 + block) : text;
      const std::string packed = KxArchiveBuilder::compress(data);
      b.addRaw("bench\\m" + std::to_string(i), rBenchBlob::DTI.getId(), packed, u32(data.size()));
      size += 80 + packed.size();
    }
    bytes = b.build();
    const u32 count = KxArchiveBuilder::getU32(bytes, 4) >> 16;
    for (u32 i = 0; i < count; ++i) {
      Member m{KxArchiveBuilder::getU32(bytes, KxArchiveBuilder::entryField(i, KxArchiveBuilder::FIELD_OFFSET)),
               KxArchiveBuilder::getU32(bytes, KxArchiveBuilder::entryField(i, KxArchiveBuilder::FIELD_COMPRESSED)),
               KxArchiveBuilder::getU32(bytes, KxArchiveBuilder::entryField(i, KxArchiveBuilder::FIELD_UNPACKED)) &
                   0x1fffffff};
      members.push_back(m);
      unpacked += m.unpacked;
    }
    const std::string folder = root + "/nativeIOS";
    KxFile::createDirectory(folder.c_str());
    FILE* f = std::fopen((folder + "/bench.arc").c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    nativeSetResourceRoot(root.c_str());
    manager = new sResource();
  }
  ~Fixture() {
    delete manager;
    std::remove((root + "/nativeIOS/bench.arc").c_str());
    std::remove((root + "/nativeIOS").c_str());
    std::remove(root.c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

s64 minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return s64(usage.ru_minflt);
}

// Minor page faults over the timed loop, for report().
class FaultCount {
 public:
  FaultCount() : mStart(minorFaults()) {}
  s64 get() const { return minorFaults() - mStart; }

 private:
  s64 mStart;
};

void report(benchmark::State& state, const Fixture& f, const FaultCount& faults) {
  state.SetBytesProcessed(s64(state.iterations()) * s64(f.unpacked));
  state.counters["members"] = double(f.members.size());
  state.counters["archive_MiB"] = double(f.bytes.size()) / (1 << 20);
  state.counters["page_faults"] =
      benchmark::Counter(double(faults.get()), benchmark::Counter::kAvgIterations);
}

// One member inflated in one call; false when it does not come out whole.
bool inflateMember(const Fixture& f, const Member& m, u8* out) {
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.bytes.data()) + m.offset);
  z.avail_in = m.compressed;
  z.next_out = out;
  z.avail_out = m.unpacked;
  const int r = inflate(&z, Z_NO_FLUSH);
  inflateEnd(&z);
  return r == Z_STREAM_END;
}

void BM_ManagerRequest(benchmark::State& state) {
  Fixture& f = fixture();
  const FaultCount faults;
  for (auto _ : state) {
    cResource* a = f.manager->requestResource(&rArchive::DTI, "bench", sResource::REQUEST_NOW);
    if (!a || static_cast<rArchive*>(a)->getResourceNum() != f.members.size()) {
      state.SkipWithError("the archive did not load");
      break;
    }
    a->release();
  }
  report(state, f, faults);
}
BENCHMARK(BM_ManagerRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManagerBatch(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string path = f.root + "/nativeIOS/bench.arc";
  const FaultCount faults;
  for (auto _ : state) {
    KxFile file;
    if (!file.open(path.c_str(), KxFile::READ | KxFile::ASYNC)) {
      state.SkipWithError("no archive file");
      break;
    }
    KxFileStream stream(&file);
    cResource* a = f.manager->loadFromStream(&stream, &rArchive::DTI, "bench", 2);
    stream.close();
    if (!a) {
      state.SkipWithError("the archive did not load");
      break;
    }
    a->release();
  }
  report(state, f, faults);
}
BENCHMARK(BM_ManagerBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The batch again, from the archive's bytes in memory behind a stream that
// reports itself asynchronous: the decode pipeline without the file access
// manager, which polls its requests every 10 ms.
class MemoryAsyncStream : public KxStream {
 public:
  explicit MemoryAsyncStream(const std::string& bytes) : mBytes(bytes) {}
  bool isReadable() const override { return true; }
  bool isSeekable() const override { return true; }
  bool isAsync() const override { return true; }
  u32 getPosition() const override { return mPosition; }
  u32 getSize() const override { return u32(mBytes.size()); }
  u32 read(void* buffer, u32 size) override {
    const u32 n = std::min<u32>(size, getSize() - mPosition);
    std::memcpy(buffer, mBytes.data() + mPosition, n);
    mPosition += n;
    return n;
  }
  u32 readAsync(void* buffer, u32 size) override { return read(buffer, size); }
  u32 seek(s32 offset, u32 origin) override {
    mPosition = origin == ORIGIN_BEGIN ? u32(offset) : origin == ORIGIN_CURRENT ? mPosition + u32(offset) : getSize() - u32(offset);
    return mPosition;
  }

 private:
  const std::string& mBytes;
  u32 mPosition = 0;
};

void BM_ManagerBatchMemory(benchmark::State& state) {
  Fixture& f = fixture();
  const FaultCount faults;
  for (auto _ : state) {
    MemoryAsyncStream stream(f.bytes);
    cResource* a = f.manager->loadFromStream(&stream, &rArchive::DTI, "bench", 2);
    if (!a) {
      state.SkipWithError("the archive did not load");
      break;
    }
    a->release();
  }
  report(state, f, faults);
}
BENCHMARK(BM_ManagerBatchMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibDirect(benchmark::State& state) {
  Fixture& f = fixture();
  std::unique_ptr<u8[]> out(new u8[kMemberBytes]);
  const FaultCount faults;
  for (auto _ : state) {
    for (const Member& m : f.members)
      if (!inflateMember(f, m, out.get())) state.SkipWithError("a member did not inflate");
    benchmark::DoNotOptimize(out.get());
  }
  report(state, f, faults);
}
BENCHMARK(BM_ZlibDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each member into a block of its own, allocated as rBenchBlob allocates it
// and kept until the end of the pass, as the archive keeps its members.
void BM_ZlibDirectFreshBuffers(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<std::unique_ptr<u8[]>> blocks(f.members.size());
  const FaultCount faults;
  for (auto _ : state) {
    for (size_t i = 0; i < f.members.size(); ++i) {
      blocks[i].reset(new (std::nothrow) u8[f.members[i].unpacked]);
      if (!blocks[i] || !inflateMember(f, f.members[i], blocks[i].get()))
        state.SkipWithError("a member did not inflate");
    }
    benchmark::DoNotOptimize(blocks.data());
    for (auto& b : blocks) b.reset();
  }
  report(state, f, faults);
}
BENCHMARK(BM_ZlibDirectFreshBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
