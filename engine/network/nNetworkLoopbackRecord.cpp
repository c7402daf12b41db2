/*
 * Turns loopback records into bytes and received bytes back into records. Sending goes through
 * write, which builds a body, runs it through the receiver's own parse, and only then appends it
 * behind a two-byte length. Receiving goes through feed, which collects bytes, and next, which
 * cuts one record at a time off the front, while getWanted tells how much to read before the next
 * call. A fault is permanent: the waiting bytes are dropped, feed ignores further input and next
 * keeps answering FAULT.
 */
#include "engine/network/nNetworkLoopbackRecord.h"

#include <cstring>

namespace nNetwork {

namespace {

class Reader {
 public:
  Reader(const u8* p, u32 n) : mp(p), mEnd(p + n) {}
  bool byte(u8& out) {
    if (mp == mEnd) return false;
    out = *mp++;
    return true;
  }
  bool bytes(u8* out, u32 n) {
    // Compares with what is left instead of forming mp + n, which could point past the buffer. On
    // failure the cursor has not moved.
    if (u32(mEnd - mp) < n) return false;
    std::memcpy(out, mp, n);
    mp += n;
    return true;
  }
  bool atEnd() const { return mp == mEnd; }

 private:
  const u8* mp;
  const u8* mEnd;
};

bool readEntry(Reader& r, LoopbackEntry& e) {
  u8 infoLength = 0;
  if (!r.byte(e.index) || e.index >= LoopbackRecord::MEMBER_MAX) return false;
  // The length is checked against ID_MAX before the copy, since id is a fixed array. An empty id
  // passes.
  if (!r.byte(e.idLength) || e.idLength > LoopbackEntry::ID_MAX || !r.bytes(e.id, e.idLength)) return false;
  if (!r.byte(infoLength) || infoLength != LoopbackEntry::INFO_SIZE) return false;
  return r.bytes(e.info, LoopbackEntry::INFO_SIZE);
}

void writeEntry(std::vector<u8>& out, const LoopbackEntry& e) {
  out.push_back(e.index);
  out.push_back(e.idLength);
  out.insert(out.end(), e.id, e.id + e.idLength);
  out.push_back(u8(LoopbackEntry::INFO_SIZE));
  out.insert(out.end(), e.info, e.info + LoopbackEntry::INFO_SIZE);
}

bool entryFits(const LoopbackEntry& e) { return e.index < LoopbackRecord::MEMBER_MAX && e.idLength <= LoopbackEntry::ID_MAX; }

}  // namespace

bool LoopbackRecordStream::parse(const u8* body, u32 size, LoopbackRecord& record) {
  if (!body || size == 0 || size > LoopbackRecord::BODY_MAX) return false;
  Reader r(body, size);
  // Filled locally, so the caller's record stays untouched when the body is refused.
  LoopbackRecord out;
  u8 kind = 0;
  r.byte(kind);
  switch (kind) {
    case LoopbackRecord::HELLO:
    case LoopbackRecord::JOINED:
      out.count = 1;
      if (!readEntry(r, out.entry[0])) return false;
      break;
    case LoopbackRecord::TABLE: {
      u8 count = 0;
      if (!r.byte(out.yourIndex) || out.yourIndex >= LoopbackRecord::MEMBER_MAX) return false;
      if (!r.byte(count) || count == 0 || count > LoopbackRecord::MEMBER_MAX) return false;
      bool seen[LoopbackRecord::MEMBER_MAX] = {};
      for (u32 i = 0; i < count; ++i) {
        LoopbackEntry& e = out.entry[i];
        // readEntry has already refused an index of 4 or more, so seen is not read out of range.
        if (!readEntry(r, e) || seen[e.index]) return false;
        seen[e.index] = true;
      }
      // The joiner must be in the table it is given.
      if (!seen[out.yourIndex]) return false;
      out.count = count;
      break;
    }
    case LoopbackRecord::END:
      break;
    default:
      return false;
  }
  // Leftover bytes refuse the record; an END body is thus exactly one byte.
  if (!r.atEnd()) return false;
  out.kind = LoopbackRecord::Kind(kind);
  record = out;
  return true;
}

bool LoopbackRecord::write(std::vector<u8>& out) const {
  std::vector<u8> body;
  body.push_back(kind);
  switch (kind) {
    case HELLO:
    case JOINED:
      if (!entryFits(entry[0])) return false;
      writeEntry(body, entry[0]);
      break;
    case TABLE: {
      if (count == 0 || count > MEMBER_MAX || yourIndex >= MEMBER_MAX) return false;
      body.push_back(yourIndex);
      body.push_back(u8(count));
      for (u32 i = 0; i < count; ++i) {
        if (!entryFits(entry[i])) return false;
        writeEntry(body, entry[i]);
      }
      break;
    }
    case END:
      break;
    default:
      return false;
  }
  LoopbackRecord check;
  // Catches what the checks above let through, such as a table with an index twice or without
  // yourIndex. Nothing has been added to out yet.
  if (!LoopbackRecordStream::parse(body.data(), u32(body.size()), check)) return false;
  // High byte first: a body of 359 bytes is sent as 1, 103.
  out.push_back(u8(body.size() >> 8));
  out.push_back(u8(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return true;
}

void LoopbackRecordStream::feed(const void* bytes, u32 size) {
  if (mFault || !bytes || size == 0) return;
  const u8* p = static_cast<const u8*>(bytes);
  mBytes.insert(mBytes.end(), p, p + size);
  // Whole records count too: with 1,000 bytes waiting, 27 more make 1,027 and fault the stream, so
  // next must drain it between feeds.
  if (mBytes.size() > PENDING_MAX) {
    mFault = true;
    mBytes.clear();
  }
}

u32 LoopbackRecordStream::getWanted() const {
  if (mFault) return 0;
  if (mBytes.size() < 2) return u32(2 - mBytes.size());
  const u32 length = (u32(mBytes[0]) << 8) | mBytes[1];
  // A length next refuses needs nothing more to be told.
  if (length == 0 || length > LoopbackRecord::BODY_MAX) return 0;
  // With length 25 and 10 bytes waiting, 2 + 25 - 10 = 17 are wanted. Reading no more than this
  // never takes bytes of the following record.
  return mBytes.size() < 2 + size_t(length) ? u32(2 + length - mBytes.size()) : 0;
}

LoopbackRecordStream::Result LoopbackRecordStream::next(LoopbackRecord& record) {
  if (mFault) return FAULT;
  if (mBytes.size() < 2) return NONE;
  const u32 length = (u32(mBytes[0]) << 8) | mBytes[1];
  // Told at once: no need to wait for a record that may never fit.
  if (length == 0 || length > LoopbackRecord::BODY_MAX) {
    mFault = true;
    mBytes.clear();
    return FAULT;
  }
  if (mBytes.size() < 2 + size_t(length)) return NONE;
  if (!parse(mBytes.data() + 2, length, record)) {
    mFault = true;
    mBytes.clear();
    return FAULT;
  }
  // Bytes of a following record move to the front, so next can be called again until it gives
  // NONE.
  mBytes.erase(mBytes.begin(), mBytes.begin() + 2 + length);
  return RECORD;
}

}  // namespace nNetwork
