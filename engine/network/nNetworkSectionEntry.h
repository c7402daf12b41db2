#pragma once
// Readers of the entries a section's data carries, for each protocol kind:
// the standard protocol's head and its entries, the broadcast protocol's
// batch and the minimum protocol's single entry. They read only inside the
// section's own bytes; a body that would pass them ends the walk.
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkBitStream.h"

namespace nNetwork {

// Entry flags of the standard protocol.
enum : u8 {
  ENTRY_CALLBACK = 0x0f,
  ENTRY_RELIABLE = 0x10,
  ENTRY_FIRST_SEND = 0x20,
  ENTRY_FRAGMENT = 0x40,
  ENTRY_SEND_FLAG = 0x80,
};
// Length codes of the standard protocol: up to 192 body bytes, the end of a
// fragmented message and a message tag (both a u32 body); the rest is invalid.
enum : u8 {
  CODE_BODY_MAX = 192,
  CODE_FRAGMENT_END = 254,
  CODE_TAG = 255,
};
// The broadcast batch's last entry.
constexpr u8 BROADCAST_LAST = 0x10;

struct SectionEntry {
  u8 flags = 0;
  u8 lengthCode = 0;  // the length byte of broadcast and minimum entries
  const u8* body = nullptr;
  u32 bodyLength = 0;
  u32 value = 0;  // the u32 body of codes 254 and 255

  u8 getCallbackIndex() const { return flags & ENTRY_CALLBACK; }
  // Codes 193-253 carry no body: the receiver passes over them.
  bool isInvalid() const { return lengthCode > CODE_BODY_MAX && lengthCode < CODE_FRAGMENT_END; }
};

struct StandardSectionHead {
  u16 firstSequence = 0;
  u16 acknowledgement = 0;
  u8 acknowledgementDelay = 0;
  u8 entryCount = 0;
};

class SectionEntryReader {
 public:
  SectionEntryReader(const u8* data, u32 size);
  virtual ~SectionEntryReader() = default;
  SectionEntryReader(const SectionEntryReader&) = delete;
  SectionEntryReader& operator=(const SectionEntryReader&) = delete;

  bool isFailed() const { return mFailed; }
  u32 getRemaining() const { return mStream.getRemaining(); }

 protected:
  // The next n bytes as the entry's body; false (and failed) past the end.
  bool takeBody(SectionEntry& entry, u32 n);
  bool fail() {
    mFailed = true;
    return false;
  }

  const u8* mpData;
  u32 mSize;
  KxMemoryStream mStream;
  BitReader mReader;
  bool mFailed = false;
};

class StandardEntryReader : public SectionEntryReader {
 public:
  using SectionEntryReader::SectionEntryReader;
  // False for data shorter than the head.
  bool readHead(StandardSectionHead& head);
  // The entries the head counts; false after the last one or on a bad entry.
  bool next(SectionEntry& entry);

 private:
  u32 mLeft = 0;
  bool mHeadRead = false;
};

class BroadcastEntryReader : public SectionEntryReader {
 public:
  using SectionEntryReader::SectionEntryReader;
  // Entries up to the one marked last; data that end before it fail.
  bool next(SectionEntry& entry);

 private:
  bool mDone = false;
};

class MinimumEntryReader : public SectionEntryReader {
 public:
  using SectionEntryReader::SectionEntryReader;
  bool read(SectionEntry& entry);
};

}  // namespace nNetwork
