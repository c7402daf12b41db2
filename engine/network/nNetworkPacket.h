#pragma once
// One datagram between peers: a 4-byte keyed digest (big-endian), the
// sections one after another, then padding to a multiple of 8 bytes made of
// the bytes of a pad word. At most 512 bytes; a received datagram above that
// or below 8 bytes is refused before anything is read.
//
// The digest is an HMAC-shaped construction over CRC-32. It catches damaged
// and foreign datagrams; it does not authenticate a peer, since a CRC-keyed
// digest can be forged. Nothing that follows it is trusted because it
// verified: every length, count and index is still checked.
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkBitStream.h"

namespace nNetwork {

// The 64-byte digest key: a text followed by zero bytes. The network system
// keeps it as a setting; both ends must use the same one.
struct PacketKey {
  static constexpr u32 SIZE = 64;
  // Nine characters: the default of the setting.
  static constexpr char DEFAULT_TAG[] = "KxDgram01";
  static_assert(sizeof DEFAULT_TAG == 10);

  u8 bytes[SIZE] = {};

  // False for a null text or one longer than 64 characters.
  static bool fromText(PacketKey& out, const char* text);
  static PacketKey makeDefault();
};

class PacketDigest {
 public:
  static constexpr u32 WORD_MAX = 5;
  static constexpr u32 ALGORITHM_CRC32 = 1;
  static constexpr u32 MESSAGE_MAX = 2000;
  static constexpr u32 DIGEST_SIZE = 4;

  virtual ~PacketDigest() = default;

  // The digest of the message bytes (the packet from offset 4, padding
  // included); any algorithm but CRC-32 gives 0.
  static u32 digestOf(const void* data, u32 n, const PacketKey& key, u32 algorithm = ALGORITHM_CRC32);

  // Makes the digest words of the message bytes.
  u32 compute(const void* data, u32 n, const PacketKey& key);
  // The digest words, big-endian, at the stream's position.
  void writeDigest(KxStream* stream) const;
  // The digest words from the stream's position; false on a short read.
  bool readDigest(KxStream* stream);
  // The digest read matches the one of these message bytes.
  bool verify(const void* data, u32 n, const PacketKey& key) const;

  u32 getDigest() const { return mWords[0]; }
  void setAlgorithm(u32 algorithm) { mAlgorithm = algorithm; }

 protected:
  u32 mWords[WORD_MAX] = {};
  u32 mWordCount = 1;
  u32 mAlgorithm = ALGORITHM_CRC32;
  s32 mDigestPosition = -1;
};

// One sender or receiver of a section: a 32-bit session key, or a unique id
// of 1-64 bytes (the long form).
struct SectionId {
  static constexpr u32 ID_MAX = 64;
  bool longForm = false;
  u32 key = 0;
  u8 length = 0;
  u8 bytes[ID_MAX] = {};

  void setKey(u32 value);
  // Trailing zero bytes are cut; at least one byte stays.
  void setId(const void* id, u32 n);
  u32 getSize() const { return longForm ? 1u + length : 4u; }
  bool isSame(const SectionId& other) const;
};

class SectionHeader {
 public:
  enum : u8 {
    FLAG_SLOT = 0x03,
    FLAG_LONG_SENDER = 0x08,
    FLAG_LONG_RECEIVER = 0x10,
    FLAG_HEARD_FROM_YOU = 0x20,
    FLAG_PRIMARY_HIGH = 0x40,
    FLAG_SECONDARY_HIGH = 0x80,
  };
  static constexpr u32 FIXED_SIZE = 8;
  static constexpr u32 HOP_MAX = 15;
  static constexpr u32 LENGTH_MAX = 511;

  u8 slot = 0;
  bool heardFromYou = false;
  u8 hopCount = 0;
  u8 hopIndex = 0;
  u16 primaryLength = 0;
  u16 secondaryLength = 0;
  u32 sequence = 0;
  SectionId sender;
  SectionId receiver;
  u8 hops[HOP_MAX] = {};

  u8 getFlags() const;
  u32 getSize() const { return FIXED_SIZE + sender.getSize() + receiver.getSize() + hopCount; }
  void write(BitWriter& writer) const;
  // False on a short header or a long-form id of length 0 or above 64.
  bool read(BitReader& reader);
};

// Assembles one datagram in its own buffers.
class PacketWriter : public PacketDigest {
 public:
  static constexpr u32 BUFFER_SIZE = 768;
  static constexpr u32 PACKET_MAX = 512;
  // The most padding a packet can take.
  static constexpr u32 PAD_MAX = 7;

  explicit PacketWriter(u32 limit = PACKET_MAX);
  ~PacketWriter() override = default;
  PacketWriter(const PacketWriter&) = delete;
  PacketWriter& operator=(const PacketWriter&) = delete;

  // Both give the primary stream: this system puts every section's data there.
  KxStream* getPrimaryStream() { return &mPrimary; }
  KxStream* getSecondaryStream() { return &mPrimary; }

  void setPadWord(u32 word) { mPadWord = word; }
  u32 getLimit() const { return mLimit; }
  void mark();
  u32 primarySinceMark() const { return mPrimary.getPosition() - mPrimaryMark; }
  u32 secondarySinceMark() const { return mSecondary.getPosition() - mSecondaryMark; }
  // With the worst padding counted.
  u32 getSize() const { return mPrimary.getPosition() + mSecondary.getPosition() + PAD_MAX; }
  s32 getRemaining() const { return s32(mLimit) - s32(getSize()); }

  // Leaves room for the header and marks where its data starts; false when
  // the header does not fit what is left.
  bool beginSection(const SectionHeader& header);
  // Writes the header before the data written since beginSection (bit
  // writers on the stream must have flushed). A section without data costs
  // nothing and gives false, as does one above 511 bytes, which is taken out.
  bool endSection(SectionHeader& header);

  // Pads with the pad word, signs and fixes the length: false when the packet
  // passes the limit (it must not be sent).
  bool finish(const PacketKey& key);
  const u8* getData() const { return mPrimaryBuffer; }
  u32 getLength() const { return mLength; }

 private:
  u32 mLimit;
  u32 mPadWord = 0;
  u32 mPrimaryMark = 0;
  u32 mSecondaryMark = 0;
  u32 mLength = 0;
  s32 mSectionStart = -1;
  u32 mSectionHeaderSize = 0;
  u8 mPrimaryBuffer[BUFFER_SIZE] = {};
  u8 mSecondaryBuffer[BUFFER_SIZE] = {};
  KxMemoryStream mPrimary;
  KxMemoryStream mSecondary;
};

// One section's data areas, each bounded by its own length.
struct SectionData {
  const u8* primary = nullptr;
  u32 primaryLength = 0;
  const u8* secondary = nullptr;
  u32 secondaryLength = 0;
};

// Checks and walks one received datagram, which the caller keeps.
class PacketReader : public PacketDigest {
 public:
  static constexpr u32 PACKET_MIN = 8;

  PacketReader(const void* data, u32 length);
  ~PacketReader() override = default;
  PacketReader(const PacketReader&) = delete;
  PacketReader& operator=(const PacketReader&) = delete;

  // The digest at offset 0 over the rest; false for a datagram above 512 or
  // below 8 bytes without reading it.
  bool verify(const PacketKey& key);
  bool isVerified() const { return mVerified; }

  KxStream* getPrimaryStream() { return &mPrimary; }
  KxStream* getSecondaryStream() { return &mSecondary; }
  u32 getRemaining() const { return mLength > mPrimary.getPosition() ? mLength - mPrimary.getPosition() : 0; }

  // The next section of a verified datagram. False when 7 bytes or fewer are
  // left (the padding), or when a header is bad or its data pass the end,
  // which ends the walk of this datagram (isFailed).
  bool nextSection(SectionHeader& header, SectionData& data);
  bool isFailed() const { return mFailed; }

 private:
  const u8* mpData;
  u32 mLength;
  bool mVerified = false;
  bool mFailed = false;
  KxMemoryStream mPrimary;
  KxMemoryStream mSecondary;
};

}  // namespace nNetwork
