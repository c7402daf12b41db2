#pragma once
// Save files made by hand and damaged on purpose, for the bad-file tests and
// the fuzz seeds: entries laid out as the save data system writes them,
// enciphered or deciphered with a key, patched, and resealed (the digest
// taken again over the payload length the header states) or left unsealed.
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

}  // namespace SaveFileTools
