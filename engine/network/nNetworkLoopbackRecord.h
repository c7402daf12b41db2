#pragma once
// The records the loopback session driver sends over its TCP connections,
// each a big-endian u16 length and that many bytes of body. Every byte comes
// from another program: a record that breaks a limit (over 1,024 bytes,
// more than 4 members, an index not below 4, an id over 64 bytes,
// connection information not of 22 bytes, an index twice, a body cut short
// or running on) is a fault, on which the driver closes that connection as
// a departure.
//
// Bodies start with a kind byte:
//   HELLO  (joiner to host): the joiner's entry, its index field ignored;
//          the host alone gives indices.
//   TABLE  (host to a joiner): the joiner's index, then every member.
//   JOINED (host to the others): the new member's entry.
//   END    (either way): the sender ends its part in the session.
// An entry is: index (u8), id length (u8), id, info length (u8), info.
#include <vector>

#include "engine/core/KxTypes.h"

namespace nNetwork {

struct LoopbackEntry {
  static constexpr u32 ID_MAX = 64;
  static constexpr u32 INFO_SIZE = 22;
  u8 index = 0;
  u8 idLength = 0;
  u8 id[ID_MAX] = {};
  u8 info[INFO_SIZE] = {};
};

struct LoopbackRecord {
  static constexpr u32 BODY_MAX = 1024;
  static constexpr u32 MEMBER_MAX = 4;
  enum Kind : u8 { HELLO = 1, TABLE = 2, JOINED = 3, END = 4 };

  Kind kind = END;
  // TABLE: the receiver's own index.
  u8 yourIndex = 0;
  u32 count = 0;
  LoopbackEntry entry[MEMBER_MAX];

  // The body with its length; false (nothing written) when it would break
  // the limits the reader checks.
  bool write(std::vector<u8>& out) const;
};

// Cuts a TCP byte stream into records.
class LoopbackRecordStream {
 public:
  enum Result { NONE, RECORD, FAULT };
  // More bytes than the largest record never wait: a reader takes each
  // record before it feeds past it.
  static constexpr u32 PENDING_MAX = 2 + LoopbackRecord::BODY_MAX;

  // Bytes wait here until next reads them; nothing more once faulted.
  // Waiting bytes beyond PENDING_MAX fault the stream.
  void feed(const void* bytes, u32 size);
  // Bytes the next record still lacks; 0 once it is whole (or faulted).
  u32 getWanted() const;
  u32 getPending() const { return u32(mBytes.size()); }
  // RECORD with the next one, NONE until one is whole, FAULT for good once
  // the stream broke a limit.
  Result next(LoopbackRecord& record);
  bool isFaulted() const { return mFault; }

  // One body (without its length) as the stream reads it.
  static bool parse(const u8* body, u32 size, LoopbackRecord& record);

 private:
  std::vector<u8> mBytes;
  bool mFault = false;
};

}  // namespace nNetwork
