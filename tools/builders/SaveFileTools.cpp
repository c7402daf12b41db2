/*
 * Builds save files and packages as plain byte vectors that a test can patch field by field.
 * build() appends the entries while filling the index, pads, states the payload length and seals.
 * After patching the payload, reseal() makes the digest match again; it has to run before
 * encipher(), since the digest is taken over plain bytes. get32 and put32 check their range, so a
 * patch past the end does nothing.
 */
#include "tools/builders/SaveFileTools.h"

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxCipher.h"
#include "engine/core/KxObject.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sSavedata.h"

namespace SaveFileTools {

using namespace nSaveFile;

u32 keyOf(const char* name) { return calcCrc32(name, 0xFFFFFFFFu); }

Entry valueEntry(const char* name, u32 type, u64 value) { return {keyOf(name), type, value, {}}; }

Entry blockEntry(const char* name, const Bytes& block) { return {keyOf(name), TYPE_BLOCK, block.size(), block}; }

Bytes build(u32 version, const std::vector<Entry>& entries) {
  Bytes out(HEADER_SIZE + INDEX_ENTRY * entries.size(), 0);
  put32(out, HEADER_FORMAT, FORMAT);
  put32(out, HEADER_VERSION, version);
  put32(out, HEADER_INDEX_SIZE, u32(INDEX_ENTRY * entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    // The index holds absolute file offsets, taken before the entry is appended.
    const u64 at = out.size();
    for (u32 b = 0; b < 8; ++b) out[HEADER_SIZE + INDEX_ENTRY * i + b] = u8(at >> (8 * b));
    u8 entry[ENTRY_SIZE];
    kxWrite32(entry + ENTRY_KEY, entries[i].key);
    kxWrite32(entry + ENTRY_TYPE, entries[i].type);
    for (u32 b = 0; b < 8; ++b) entry[ENTRY_VALUE + b] = u8(entries[i].value >> (8 * b));
    out.insert(out.end(), entry, entry + ENTRY_SIZE);
    out.insert(out.end(), entries[i].block.begin(), entries[i].block.end());
  }
  out.resize((out.size() + ALIGN - 1) / ALIGN * ALIGN, 0);
  // The length must be stated before sealing, because reseal() reads it back from the header.
  put32(out, HEADER_PAYLOAD, u32(out.size() - HEADER_SIZE));
  reseal(out);
  return out;
}

void reseal(Bytes& plain) {
  if (plain.size() < HEADER_SIZE) return;
  u64 length = get32(plain, HEADER_PAYLOAD);
  // A length patched too high is cut to the bytes present, so the digest never reads past the end.
  if (length > plain.size() - HEADER_SIZE) length = plain.size() - HEADER_SIZE;
  KxCipher().getDigest(plain.data() + HEADER_SIZE, u32(length), plain.data() + HEADER_DIGEST);
}

void encipher(Bytes& bytes, const char* key) {
  bytes.resize((bytes.size() + 7) / 8 * 8, 0);
  KxCipher cipher;
  cipher.setKey(key);
  // When the key gives no schedule the bytes stay plain, though already padded.
  if (cipher.makeKeySchedule()) cipher.encipher(bytes.data(), bytes.data(), u32(bytes.size()));
}

void decipher(Bytes& bytes, const char* key) {
  KxCipher cipher;
  cipher.setKey(key);
  if (cipher.makeKeySchedule()) cipher.decipher(bytes.data(), bytes.data(), u32(bytes.size()));
}

u32 get32(const Bytes& bytes, u32 offset) {
  return kxInside(offset, 4, bytes.size()) ? kxRead32(bytes.data() + offset) : 0;
}

void put32(Bytes& bytes, u32 offset, u32 value) {
  if (kxInside(offset, 4, bytes.size())) kxWrite32(bytes.data() + offset, value);
}

u32 entryOffset(const Bytes& plain, u32 index) {
  u64 at = HEADER_SIZE + u64(get32(plain, HEADER_INDEX_SIZE));
  // Adds up the entries' own stated sizes and ignores the index, so a patched block count moves
  // the result for each later entry.
  for (u32 i = 0; i < index; ++i)
    at += ENTRY_SIZE + (get32(plain, u32(at) + ENTRY_TYPE) == TYPE_BLOCK ? get32(plain, u32(at) + ENTRY_VALUE) : 0);
  return u32(at);
}

Bytes saveFile(const char* itemName, const Bytes& block, const char* key) {
  Bytes file = build(100, {blockEntry(itemName, block)});
  if (key) encipher(file, key);
  return file;
}

Bytes signedBlock(u32 size, u32 signature, u8 fill) {
  Bytes block(size, fill);
  // In a block under 8 bytes, put32 skips the field that does not fit.
  put32(block, 0, nSaveData::VERSION);
  put32(block, 4, signature);
  return block;
}

Bytes package(const std::vector<PackageFile>& files, u32 version, u32 count, u64 time) {
  using namespace nSaveData;
  Bytes out(PACKAGE_TABLE_SIZE, 0);
  for (u32 b = 0; b < 8; ++b) out[PACKAGE_TIME + b] = u8(time >> (8 * b));
  put32(out, PACKAGE_VERSION, version);
  put32(out, PACKAGE_COUNT, count ? count : u32(files.size()));
  u32 offset = 0;
  for (size_t i = 0; i < files.size() && i < PACKAGE_ENTRY_NUM; ++i) {
    const u32 entry = PACKAGE_ENTRIES + u32(i) * PACKAGE_ENTRY_SIZE;
    const std::string& name = files[i].name;
    // A name that fills the field has no terminator.
    std::memcpy(out.data() + entry, name.data(), name.size() < PACKAGE_NAME_SIZE ? name.size() : PACKAGE_NAME_SIZE);
    if (files[i].bytes.empty()) continue;
    // Offsets count from the table's end: files of 10, 0 and 20 bytes get offsets 0, 0 and 10.
    put32(out, entry + PACKAGE_ENTRY_OFFSET, offset);
    put32(out, entry + PACKAGE_ENTRY_BYTES, u32(files[i].bytes.size()));
    offset += u32(files[i].bytes.size());
  }
  for (size_t i = 0; i < files.size() && i < PACKAGE_ENTRY_NUM; ++i)
    out.insert(out.end(), files[i].bytes.begin(), files[i].bytes.end());
  return out;
}

}  // namespace SaveFileTools
