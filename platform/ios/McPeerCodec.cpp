/*
 * Turns a McPeerValue tree into bytes and back. putValue and readValue mirror each other and
 * recurse into nested dictionaries, so a layout change in one needs the same change in the other.
 * The make functions wrap their content in a dictionary whose one-character "header" text tells
 * the receiver which message it has. Reading builds local values and hands over a result only once
 * the whole input has parsed.
 */
#include "platform/ios/McPeerCodec.h"

#include <set>

McPeerValue McPeerValue::text(std::string s) {
  McPeerValue v;
  v.kind = TEXT;
  v.data = std::move(s);
  return v;
}

McPeerValue McPeerValue::bytes(const u8* p, size_t n) {
  McPeerValue v;
  v.kind = BYTES;
  // With n of 0 the pointer is not touched, so null with size 0 gives an empty value.
  if (n) v.data.assign(reinterpret_cast<const char*>(p), n);
  return v;
}

McPeerValue McPeerValue::peerRecord(const MCPeerIDRef& peer) {
  McPeerValue v;
  v.kind = PEER;
  v.peer = peer;
  return v;
}

McPeerValue McPeerValue::dictionary() { return {}; }

// The returned reference points into entries and lasts only until the next add on the same
// dictionary. Repeated keys are not checked here, but readValue refuses a message that has one.
McPeerValue& McPeerValue::add(std::string key, McPeerValue value) {
  entries.push_back({std::move(key), std::move(value)});
  return entries.back().second;
}

const McPeerValue* McPeerValue::find(const std::string& key, Kind wanted) const {
  if (kind != DICTIONARY) return nullptr;
  // The first entry with the key settles the answer. The kind matters: "data" holds bytes under
  // header "0" but a dictionary under "2".
  for (const auto& e : entries)
    if (e.first == key) return e.second.kind == wanted ? &e.second : nullptr;
  return nullptr;
}

namespace {

void putU16(std::vector<u8>& out, u16 v) {
  out.push_back(u8(v));
  out.push_back(u8(v >> 8));
}

void putU32At(std::vector<u8>& out, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = u8(v >> (8 * i));
}

void putValue(std::vector<u8>& out, const McPeerValue& v) {
  out.push_back(u8(v.kind));
  const size_t lengthAt = out.size();
  // The length is known only after the payload is written, so four bytes are held here and filled
  // in at the end. Text "0" becomes 'T' 1 0 0 0 '0'.
  out.resize(out.size() + 4);
  const size_t start = out.size();
  switch (v.kind) {
    case McPeerValue::TEXT:
    case McPeerValue::BYTES:
      out.insert(out.end(), v.data.begin(), v.data.end());
      break;
    case McPeerValue::PEER: {
      // A null peer is written as identity 0 without a name, which keeps the eight bytes readValue
      // demands.
      const u64 identity = v.peer ? v.peer->getIdentity() : 0;
      for (int i = 0; i < 8; ++i) out.push_back(u8(identity >> (8 * i)));
      if (v.peer) out.insert(out.end(), v.peer->getDisplayName().begin(), v.peer->getDisplayName().end());
      break;
    }
    case McPeerValue::DICTIONARY:
      for (const auto& e : v.entries) {
        // The key is cut to what a u16 can count, so the written length and bytes agree and the
        // reader keeps its place.
        const size_t n = e.first.size() > 0xffff ? 0xffff : e.first.size();
        putU16(out, u16(n));
        out.insert(out.end(), e.first.begin(), e.first.begin() + ptrdiff_t(n));
        putValue(out, e.second);
      }
      break;
  }
  putU32At(out, lengthAt, u32(out.size() - start));
}

class Reader {
 public:
  Reader(const u8* p, size_t n) : mp(p), mLeft(n) {}
  size_t left() const { return mLeft; }
  bool take(size_t n, const u8** out) {
    // Comparing counts before moving the pointer keeps a huge length from overflowing it; a
    // refused take consumes nothing.
    if (n > mLeft) return false;
    *out = mp;
    mp += n;
    mLeft -= n;
    return true;
  }
  bool u8v(u8* v) {
    const u8* p;
    if (!take(1, &p)) return false;
    *v = p[0];
    return true;
  }
  bool u16v(u16* v) {
    const u8* p;
    if (!take(2, &p)) return false;
    *v = u16(p[0] | (p[1] << 8));
    return true;
  }
  bool u32v(u32* v) {
    const u8* p;
    if (!take(4, &p)) return false;
    *v = u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
    return true;
  }

 private:
  const u8* mp;
  size_t mLeft;
};

bool readValue(Reader& r, u32 depth, McPeerValue* out) {
  u8 tag;
  u32 length;
  const u8* payload;
  if (!r.u8v(&tag) || !r.u32v(&length) || !r.take(length, &payload)) return false;
  McPeerValue v;
  switch (tag) {
    case McPeerValue::TEXT:
    case McPeerValue::BYTES:
      v.kind = McPeerValue::Kind(tag);
      v.data.assign(reinterpret_cast<const char*>(payload), length);
      break;
    case McPeerValue::PEER: {
      // Without this check length - 8 below would wrap to a huge size.
      if (length < 8) return false;
      u64 identity = 0;
      for (int i = 0; i < 8; ++i) identity |= u64(payload[i]) << (8 * i);
      v.kind = McPeerValue::PEER;
      v.peer = std::make_shared<const MCPeerID>(
          identity, std::string(reinterpret_cast<const char*>(payload + 8), length - 8));
      break;
    }
    case McPeerValue::DICTIONARY: {
      // The outermost value has depth 0, so dictionaries at depths 0 to 3 pass and a fifth level
      // is refused, which bounds the recursion.
      if (depth >= McPeerCodec::MAX_DEPTH) return false;
      v.kind = McPeerValue::DICTIONARY;
      // The inner reader sees this payload alone, so a child's length cannot reach into its
      // parent's next entry.
      Reader inner(payload, length);
      std::set<std::string> keys;
      while (inner.left() > 0) {
        u16 keyLength;
        const u8* key;
        if (!inner.u16v(&keyLength) || !inner.take(keyLength, &key)) return false;
        std::string name(reinterpret_cast<const char*>(key), keyLength);
        if (!keys.insert(name).second) return false;
        McPeerValue child;
        if (!readValue(inner, depth + 1, &child)) return false;
        v.entries.push_back({std::move(name), std::move(child)});
      }
      break;
    }
    default:
      return false;
  }
  *out = std::move(v);
  return true;
}

McPeerValue headed(const char* header) {
  McPeerValue m = McPeerValue::dictionary();
  m.add("header", McPeerValue::text(header));
  return m;
}

}  // namespace

namespace McPeerCodec {

std::vector<u8> encode(const McPeerValue& value) {
  std::vector<u8> out;
  putValue(out, value);
  return out;
}

bool decode(const u8* data, size_t size, McPeerValue* out) {
  if (!data || !out) return false;
  Reader r(data, size);
  McPeerValue v;
  if (!readValue(r, 0, &v) || r.left() != 0) return false;
  *out = std::move(v);
  return true;
}

std::vector<u8> makeDataMessage(const u8* bytes, size_t size) {
  McPeerValue m = headed("0");
  m.add("data", McPeerValue::bytes(bytes, size));
  return encode(m);
}

std::vector<u8> makeMemberMessage(const MCPeerIDRef& peer, const std::string& uniqueId) {
  McPeerValue m = headed("1");
  m.add("pid", McPeerValue::peerRecord(peer));
  m.add("uid", McPeerValue::text(uniqueId));
  return encode(m);
}

std::vector<u8> makeMemberListMessage(const std::vector<std::pair<std::string, MCPeerIDRef>>& members) {
  McPeerValue m = headed("2");
  McPeerValue& list = m.add("data", McPeerValue::dictionary());
  for (const auto& member : members) list.add(member.first, McPeerValue::peerRecord(member.second));
  return encode(m);
}

}  // namespace McPeerCodec
