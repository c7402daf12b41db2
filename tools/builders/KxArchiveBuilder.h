#pragma once
// Writes "arc" archives the way the archive reader expects them: the 8-byte
// header, 80-byte entries and zlib members for plain ("ARC") and enciphered
// ("ARCC") archives, resource keys for sets ("ARCS"). Tests that need a bad
// archive build a good one and change its bytes with the helpers below.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

class KxArchiveBuilder {
 public:
  enum class Kind { Plain, Set, Enciphered };

  // Entry fields, as offsets inside an entry.
  static constexpr u32 FIELD_PATH = 0;
  static constexpr u32 FIELD_CLASS = 64;
  static constexpr u32 FIELD_COMPRESSED = 68;
  static constexpr u32 FIELD_UNPACKED = 72;  // bits 29-31: the quality bias
  static constexpr u32 FIELD_OFFSET = 76;

  explicit KxArchiveBuilder(Kind kind = Kind::Plain) : mKind(kind) {}

  // A member compressed with zlib at a level; level 0 keeps the bytes in stored blocks.
  KxArchiveBuilder& add(const std::string& path, u32 classId, const std::string& bytes, u32 bias = 2,
                        int level = 6);
  // A member whose compressed bytes and stated size are taken as they are.
  KxArchiveBuilder& addRaw(const std::string& path, u32 classId, const std::string& compressed, u32 unpackedSize,
                           u32 bias = 2);
  // A set's member key.
  KxArchiveBuilder& addKey(u64 key);
  // Unused bytes before the next member's data.
  KxArchiveBuilder& gap(u32 bytes);
  // The key text of an enciphered archive.
  KxArchiveBuilder& setKey(const std::string& key);
  // Places the members' data in the reverse of the directory's order.
  KxArchiveBuilder& reverseData(bool on = true);
  KxArchiveBuilder& setMagic(u32 magic);
  KxArchiveBuilder& setVersion(u16 version);

  std::string build() const;

  static u32 entryField(u32 index, u32 field) { return 8 + index * 80 + field; }
  static u32 getU32(const std::string& bytes, u32 offset);
  static void putU32(std::string& bytes, u32 offset, u32 value);
  static std::string compress(const std::string& bytes, int level = 6);
  // Bytes that zlib cannot shrink, from a fixed seed.
  static std::string noise(u32 size, u32 seed);

 private:
  struct Member {
    std::string path;
    u32 classId;
    std::string compressed;
    u32 unpackedSize;
    u32 bias;
    u32 gapBefore;
  };

  Kind mKind;
  std::vector<Member> mMembers;
  std::vector<u64> mKeys;
  std::string mKey;
  u32 mPendingGap = 0;
  bool mReverse = false;
  u32 mMagic = 0;
  u16 mVersion = 7;
};
