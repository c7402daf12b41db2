#pragma once
// Save files made by hand and damaged on purpose, for the bad-file tests and
// the fuzz seeds: entries laid out as the save data system writes them,
// enciphered or deciphered with a key, patched, and resealed (the digest
// taken again over the payload length the header states) or left unsealed.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace SaveFileTools {

using Bytes = std::vector<u8>;

struct Entry {
  u32 key;
  u32 type;
  u64 value;    // the value field; for a block, the count the entry states
  Bytes block;  // the bytes after the entry (blocks only)
};

u32 keyOf(const char* name);
// A value of 1 to 8 bytes by its type.
Entry valueEntry(const char* name, u32 type, u64 value);
// A byte block stating its true count.
Entry blockEntry(const char* name, const Bytes& block);

// Header, index, the entries in the order given, zero fill to 16, the payload
// length and the digest: a file the loader takes.
Bytes build(u32 version, const std::vector<Entry>& entries);
// The digest over the stated payload length, cut to the bytes there are.
void reseal(Bytes& plain);
// Blocks of 8 with the key; a length not a multiple of 8 is padded with zeros.
void encipher(Bytes& bytes, const char* key);
void decipher(Bytes& bytes, const char* key);

u32 get32(const Bytes& bytes, u32 offset);  // 0 past the end
void put32(Bytes& bytes, u32 offset, u32 value);  // nothing past the end
// Where entry `index` starts, walking from the end of the index as the loader does.
u32 entryOffset(const Bytes& plain, u32 index);

// ---- the game's files and its cloud package ----

// A whole save file as the game's item layer writes it: one block entry under
// `itemName` ("kw2_sys.dat_0" for the system file, "kw2_game<N>.dat_1" for a
// game file), data version 100, enciphered with `key` (plain for null).
Bytes saveFile(const char* itemName, const Bytes& block, const char* key);
// A block of `size` bytes of `fill` whose first 8 bytes carry the game's
// version and `signature`.
Bytes signedBlock(u32 size, u32 signature, u8 fill = 0);

struct PackageFile {
  std::string name;  // empty with no bytes: an unused entry
  Bytes bytes;       // empty: listed as absent (offset and size 0)
};
// The package table (time, version, count, eight entries of name, offset from
// the end of the table and size), then the files' bytes in entry order.
// A count of 0 states files.size(); at most eight files are listed.
Bytes package(const std::vector<PackageFile>& files, u32 version = 0x600726D9u, u32 count = 0, u64 time = 0);

}  // namespace SaveFileTools
