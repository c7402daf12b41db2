// Bytes a peer sent over the session driver's TCP connection, in the pieces
// the first byte chooses: every record read must be within its limits and
// must write back to the very bytes it came from; once the stream faults it
// stays faulted.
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
  for (size_t at = 0; at < size; at += piece) {
    stream.feed(data + at, u32(size - at < piece ? size - at : piece));
    LoopbackRecord r;
    for (;;) {
      const LoopbackRecordStream::Result res = stream.next(r);
      if (res == LoopbackRecordStream::NONE) break;
      if (res == LoopbackRecordStream::FAULT) {
        faulted = true;
        break;
      }
      if (faulted || r.count > LoopbackRecord::MEMBER_MAX) __builtin_trap();
      for (u32 i = 0; i < r.count; ++i)
        if (r.entry[i].index >= LoopbackRecord::MEMBER_MAX || r.entry[i].idLength > 64) __builtin_trap();
      std::vector<u8> back;
      if (!r.write(back) || back.size() > size - read || std::memcmp(back.data(), data + read, back.size()) != 0)
        __builtin_trap();
      read += back.size();
    }
    if (faulted && !stream.isFaulted()) __builtin_trap();
  }
  return 0;
}
