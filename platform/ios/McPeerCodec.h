#pragma once
// The peer messages' wire form: a dictionary of text keys to values, each
// value tagged with its kind and carrying its length, written and read here
// only. A message is one dictionary value:
//   value      = tag (u8) length (u32 little-endian) payload[length]
//   'T' text   : the characters
//   'B' bytes  : the bytes
//   'D' dict   : entries to the end of the payload, each
//                key length (u16) key[key length] value
//   'P' peer   : identity (u64) then the display name
// Reading checks every length against what is left of the message; a
// message that does not parse exactly to its end, repeats a key or nests
// dictionaries deeper than the messages do is refused whole.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"
#include "platform/ios/MCLoopbackMedium.h"

struct McPeerEntry;

struct McPeerValue {
  enum Kind : u8 { TEXT = 'T', BYTES = 'B', DICTIONARY = 'D', PEER = 'P' };
  Kind kind = DICTIONARY;
  std::string data;  // text or bytes
  MCPeerIDRef peer;
  std::vector<McPeerEntry> entries;

  static McPeerValue text(std::string s);
  static McPeerValue bytes(const u8* p, size_t n);
  static McPeerValue peerRecord(const MCPeerIDRef& peer);
  static McPeerValue dictionary();

  // Dictionaries: adds an entry; the entry of a key, or null (also when this
  // is not a dictionary or the entry is of another kind).
  McPeerValue& add(std::string key, McPeerValue value);
  const McPeerValue* find(const std::string& key, Kind kind) const;
};

// One dictionary entry: its key and value.
struct McPeerEntry {
  std::string first;
  McPeerValue second;
};

namespace McPeerCodec {

// Dictionaries nest at most this deep (the member list is the second level).
constexpr u32 MAX_DEPTH = 4;

std::vector<u8> encode(const McPeerValue& value);
// False (and out untouched) for anything but one well-formed value.
bool decode(const u8* data, size_t size, McPeerValue* out);

// The messages the bridge exchanges.
std::vector<u8> makeDataMessage(const u8* bytes, size_t size);
std::vector<u8> makeMemberMessage(const MCPeerIDRef& peer, const std::string& uniqueId);
std::vector<u8> makeMemberListMessage(const std::vector<std::pair<std::string, MCPeerIDRef>>& members);

}  // namespace McPeerCodec
