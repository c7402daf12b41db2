/*
 * Gathers members or keys through chained calls and lays them out in build, which changes no state
 * and can be repeated. A set ends after its keys. For other kinds, one pass fixes the data
 * offsets, the next writes the directory that quotes them, and a last one copies the data in.
 * Enciphering comes at the end, since it covers directory and data together.
 */
#include "tools/builders/KxArchiveBuilder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/core/KxCipher.h"

namespace {

void putLe(std::string& out, u64 value, u32 bytes) {
  for (u32 i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
}

}  // namespace

KxArchiveBuilder& KxArchiveBuilder::add(const std::string& path, u32 classId, const std::string& bytes, u32 bias,
                                        int level) {
  return addRaw(path, classId, compress(bytes, level), u32(bytes.size()), bias);
}

KxArchiveBuilder& KxArchiveBuilder::addRaw(const std::string& path, u32 classId, const std::string& compressed,
                                           u32 unpackedSize, u32 bias) {
  // Gaps requested since the last member add up and go to this one alone. A gap with no member
  // after it leaves no trace in the output.
  mMembers.push_back(Member{path, classId, compressed, unpackedSize, bias, mPendingGap});
  mPendingGap = 0;
  return *this;
}

KxArchiveBuilder& KxArchiveBuilder::addKey(u64 key) {
  mKeys.push_back(key);
  return *this;
}

KxArchiveBuilder& KxArchiveBuilder::gap(u32 bytes) {
  mPendingGap += bytes;
  return *this;
}

KxArchiveBuilder& KxArchiveBuilder::setKey(const std::string& key) {
  mKey = key;
  return *this;
}

KxArchiveBuilder& KxArchiveBuilder::reverseData(bool on) {
  mReverse = on;
  return *this;
}

KxArchiveBuilder& KxArchiveBuilder::setMagic(u32 magic) {
  mMagic = magic;
  return *this;
}

KxArchiveBuilder& KxArchiveBuilder::setVersion(u16 version) {
  mVersion = version;
  return *this;
}

std::string KxArchiveBuilder::build() const {
  static constexpr u32 kMagic[] = {0x00435241, 0x53435241, 0x43435241};  // "ARC\0", "ARCS", "ARCC"
  std::string out;
  // Zero means no override, so setMagic(0) gives the usual value. The table is indexed by Kind and
  // must keep its order.
  putLe(out, mMagic ? mMagic : kMagic[u32(mKind)], 4);
  putLe(out, mVersion, 2);
  if (mKind == Kind::Set) {
    putLe(out, mKeys.size(), 2);
    for (u64 k : mKeys) putLe(out, k, 8);
    return out;
  }
  putLe(out, mMembers.size(), 2);

  // Data follows the directory, in directory order or reversed.
  const u32 count = u32(mMembers.size());
  std::vector<u32> offsets(count);
  // Two members put the first data byte at 8 + 160 = 168.
  u32 at = 8 + count * 80;
  for (u32 n = 0; n < count; ++n) {
    const u32 i = mReverse ? count - 1 - n : n;
    // The gap goes in front of this member's data in file order, even when the data is reversed.
    at += mMembers[i].gapBefore;
    offsets[i] = at;
    at += u32(mMembers[i].compressed.size());
  }
  for (u32 i = 0; i < count; ++i) {
    const Member& m = mMembers[i];
    char path[64] = {};
    // A path of 64 bytes or more fills the field and leaves no terminator.
    std::memcpy(path, m.path.data(), std::min<size_t>(m.path.size(), sizeof path));
    out.append(path, sizeof path);
    putLe(out, m.classId, 4);
    putLe(out, m.compressed.size(), 4);
    // Size 1000 with bias 2 is stored as 0x400003E8.
    putLe(out, (m.unpackedSize & 0x1fffffff) | (m.bias << 29), 4);
    putLe(out, offsets[i], 4);
  }
  out.resize(at, '\0');
  for (u32 i = 0; i < count; ++i) out.replace(offsets[i], mMembers[i].compressed.size(), mMembers[i].compressed);

  // Padding must wait until the data is in place, and the directory's offsets don't change with
  // it: 13 bytes after the header grow to 16. The header itself stays plain.
  if (mKind == Kind::Enciphered) {
    // Everything after the header, in whole blocks aligned to the file.
    out.resize(8 + (out.size() - 8 + 7) / 8 * 8, '\0');
    KxCipher cipher;
    cipher.setKey(mKey.c_str());
    cipher.makeKeySchedule();
    cipher.encipher(out.data() + 8, out.data() + 8, u32(out.size() - 8));
  }
  return out;
}

u32 KxArchiveBuilder::getU32(const std::string& bytes, u32 offset) {
  u32 v = 0;
  // Without the u8 cast, a char above 0x7F could sign-extend and set the higher bytes.
  for (u32 i = 0; i < 4; ++i) v |= u32(u8(bytes[offset + i])) << (8 * i);
  return v;
}

void KxArchiveBuilder::putU32(std::string& bytes, u32 offset, u32 value) {
  for (u32 i = 0; i < 4; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

std::string KxArchiveBuilder::compress(const std::string& bytes, int level) {
  // The buffer starts at zlib's worst case; compress2 then puts the real length into size, which
  // the later resize applies. A failure, such as an invalid level, returns an empty string.
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                uLong(bytes.size()), level) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

std::string KxArchiveBuilder::noise(u32 size, u32 seed) {
  std::string out(size, '\0');
  // Adding 1 lets seed 0 work, because an xorshift state of zero would never leave zero.
  u32 x = seed * 2654435761u + 1;
  for (u32 i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = char(x >> 24);
  }
  return out;
}
