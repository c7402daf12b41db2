// Bytes a peer sent over the session driver's TCP connection, in the pieces
// the first byte chooses, read as the driver reads them: never past the
// record it waits for, each record taken as it completes. Every record read
// must be within its limits and must write back to the very bytes it came
// from; once the stream faults it stays faulted.
#include <cstring>
#include <vector>

#include "engine/network/nNetworkLoopbackRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using nNetwork::LoopbackRecord;
  using nNetwork::LoopbackRecordStream;
  const u32 piece = u32(data[0] % 16) + 1;
  ++data;
  --size;
  LoopbackRecordStream stream;
  size_t read = 0;  // the bytes of the records taken so far
  bool faulted = false;
  // The driver's road: it reads no further than the record it waits for,
  // and takes each record as it completes.
  for (size_t at = 0; at < size && !faulted;) {
    const u32 want = stream.getWanted();
    if (want) {
      u32 n = u32(size - at < piece ? size - at : piece);
      if (n > want) n = want;
      stream.feed(data + at, n);
      at += n;
      if (stream.getPending() > LoopbackRecordStream::PENDING_MAX) __builtin_trap();
    }
    LoopbackRecord r;
    const LoopbackRecordStream::Result res = stream.next(r);
    if (res == LoopbackRecordStream::NONE) {
      if (!want) __builtin_trap();  // whole, yet not taken
      continue;
    }
    if (res == LoopbackRecordStream::FAULT) {
      faulted = true;
      break;
    }
    if (r.count > LoopbackRecord::MEMBER_MAX) __builtin_trap();
    for (u32 i = 0; i < r.count; ++i)
      if (r.entry[i].index >= LoopbackRecord::MEMBER_MAX || r.entry[i].idLength > 64) __builtin_trap();
    std::vector<u8> back;
    if (!r.write(back) || back.size() > size - read || std::memcmp(back.data(), data + read, back.size()) != 0)
      __builtin_trap();
    read += back.size();
  }
  if (faulted && !stream.isFaulted()) __builtin_trap();
  return 0;
}
