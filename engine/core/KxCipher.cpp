/*
 * Enciphers and deciphers buffers with Blowfish and hashes them with SHA-1, starting from settings
 * that the whole process shares. A new object copies the default key and parses the three
 * parameters. makeKeySchedule then turns the key into subkeys and S-boxes, and until it succeeds
 * encipher returns 0 and decipher does nothing. Key and parameters are copied under a mutex, so
 * later changes to them do not reach existing objects. The round constants are read at each digest
 * instead.
 */
#include "engine/core/KxCipher.h"

#include <atomic>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxMemoryRoot.h"

namespace {

#include "KxBlowfishInitial.inc"

// ---- settings ----

constexpr char kDefaultKey[] = "kx-default-key-00000";  // 20 printable characters
static_assert(sizeof kDefaultKey == 21);
constexpr u32 kStandardK[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
constexpr const char* kDefaultParameter[3] = {"0xC90FDAA22168C234C4C6628B", "0x80DC1CD129024E088A67CC74",
                                              "0x00010001"};
constexpr u32 kParameterMax = 128;

// The mutex guards key and parameter. The four words of k are atomic, so getK reads them without
// the lock.
struct Settings {
  NativeMutex mutex;
  char key[KxCipher::KEY_MAX + 1];
  char parameter[3][kParameterMax];
  std::atomic<u32> k[4];
  Settings() {
    nativeMutexInit(&mutex);
    std::memcpy(key, kDefaultKey, sizeof kDefaultKey);
    for (int i = 0; i < 3; ++i) std::strcpy(parameter[i], kDefaultParameter[i]);
    for (int i = 0; i < 4; ++i) k[i].store(kStandardK[i]);
  }
};

// Built on first use, so static constructors in other units can already call the setters.
Settings& settings() {
  static Settings s;
  return s;
}

struct SettingsLock {
  SettingsLock() { nativeMutexLock(&settings().mutex); }
  ~SettingsLock() { nativeMutexUnlock(&settings().mutex); }
};

KxAllocator* global() { return kxGetCategoryAllocator(KX_CATEGORY_GLOBAL); }

// SHA-1 reads its message words big-endian, unlike the little-endian words of the cipher blocks.
inline u32 loadBE(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }
inline u32 rotl(u32 x, u32 n) { return (x << n) | (x >> (32 - n)); }

u32 roundUp8(u32 n) { return n % 8 ? n + (8 - n % 8) : n; }

}  // namespace

// ---- settings ----

void KxCipher::setDefaultKey(const char* text) {
  SettingsLock lock;
  // An empty text falls back too, so the stored key has at least one byte; makeKeySchedule divides
  // by that length.
  const char* key = text && text[0] ? text : kDefaultKey;
  const size_t n = std::strlen(key) < KEY_MAX ? std::strlen(key) : KEY_MAX;
  std::memcpy(settings().key, key, n);
  settings().key[n] = '\0';
}

void KxCipher::getDefaultKey(char* out, u32 size) {
  if (!out || size == 0) return;
  SettingsLock lock;
  std::strncpy(out, settings().key, size - 1);
  out[size - 1] = '\0';
}

void KxCipher::setDigestConstants(const u32* k) {
  for (int i = 0; i < 4; ++i) settings().k[i].store(k ? k[i] : kStandardK[i], std::memory_order_release);
}

void KxCipher::setParameters(const char* first, const char* second, const char* third) {
  SettingsLock lock;
  const char* given[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    // A text of 128 characters or more is replaced by the default, not cut, since a shortened
    // number would be a different number.
    const char* text = given[i] && std::strlen(given[i]) < kParameterMax ? given[i] : kDefaultParameter[i];
    std::strcpy(settings().parameter[i], text);
  }
}

// ---- big numbers ----

void KxCipher::BigNumber::parse(const char* text) {
  std::memset(word, 0, sizeof word);
  if (!text) return;
  // The sign has no effect: "-5" parses as 5.
  if (*text == '+' || *text == '-') ++text;
  u32 base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  for (;; ++text) {
    u32 digit;
    const char c = *text;
    if (c >= '0' && c <= '9')
      digit = u32(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = u32(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = u32(c - 'A' + 10);
    else
      break;
    // Multiplies the whole number by the base and adds the digit, from the lowest word up. "0x1F"
    // gives 1, then 1 * 16 + 15 = 31. A carry out of word 0 is lost, so the value is kept modulo
    // 2^512.
    u64 carry = digit;
    for (int i = 15; i >= 0; --i) {
      const u64 v = u64(word[i]) * base + carry;
      word[i] = u32(v);
      carry = v >> 32;
    }
  }
}

KxCipher::BigNumber KxCipher::BigNumber::multiply(const BigNumber& a, const BigNumber& b) {
  // Schoolbook over the least significant words first; anything at or above 2^512 drops.
  u64 r[16] = {};
  for (int i = 0; i < 16; ++i) {
    const u64 x = a.word[15 - i];
    if (!x) continue;
    u64 carry = 0;
    for (int j = 0; i + j < 16; ++j) {
      // Each r holds 32 bits between steps, so the largest sum is (2^32 - 1)^2 + 2 * (2^32 - 1) =
      // 2^64 - 1 and the carry again fits 32 bits.
      const unsigned __int128 v = (unsigned __int128)x * b.word[15 - j] + r[i + j] + carry;
      r[i + j] = u64(v) & 0xffffffffu;
      carry = u64(v >> 32);
    }
  }
  BigNumber out;
  for (int i = 0; i < 16; ++i) out.word[15 - i] = u32(r[i]);
  return out;
}

// Finds the highest nonzero word, then its highest nonzero byte: 0x00010001 sits in word 15 and
// has length 3. Zero has length 0.
u32 KxCipher::BigNumber::getLength() const {
  for (int i = 0; i < 16; ++i) {
    if (!word[i]) continue;
    u32 bytes = 4;
    while (bytes > 1 && !(word[i] >> ((bytes - 1) * 8))) --bytes;
    return u32(15 - i) * 4 + bytes;
  }
  return 0;
}

// ---- cipher ----

KxCipher::KxCipher() : mKey(), mKeyLength(0), mProductLength(0), mpSubkey(nullptr), mpSbox(nullptr) {
  // Gives mKey a usable key before any schedule is made. It releases its own lock before the one
  // below is taken.
  setKey(nullptr);
  {
    SettingsLock lock;
    for (int i = 0; i < 3; ++i) mParameter[i].parse(settings().parameter[i]);
  }
  mProduct = BigNumber::multiply(mParameter[0], mParameter[1]);
  mProductLength = mProduct.getLength();
}

KxCipher::~KxCipher() { freeArrays(); }

// Only replaces the key bytes. An existing schedule goes on using the old key until
// makeKeySchedule runs again. mKey has no NUL; mKeyLength marks its end.
void KxCipher::setKey(const char* text) {
  if (!text || !text[0]) {
    // An empty key would leave nothing to cycle through.
    SettingsLock lock;
    mKeyLength = u32(std::strlen(settings().key));
    std::memcpy(mKey, settings().key, mKeyLength);
    return;
  }
  // Only the first 72 bytes reach the schedule: keeping those is the same key.
  const size_t n = strnlen(text, KEY_MAX);
  std::memcpy(mKey, text, n);
  mKeyLength = u32(n);
}

void KxCipher::freeArrays() {
  if (KxAllocator* a = global()) {
    if (mpSubkey) a->free(mpSubkey);
    if (mpSbox) a->free(mpSbox);
  }
  mpSubkey = nullptr;
  mpSbox = nullptr;
}

// The old arrays go first, so after a failure mpSubkey is null and hasKeySchedule reports false.
bool KxCipher::makeKeySchedule() {
  freeArrays();
  KxAllocator* a = global();
  if (!a) return false;
  auto* subkey = static_cast<u32*>(a->allocate(18 * 4, 16));
  auto* sbox = static_cast<u32*>(a->allocate(4 * 256 * 4, 16));
  if (!subkey || !sbox) {
    if (subkey) a->free(subkey);
    if (sbox) a->free(sbox);
    return false;
  }
  // The schedule overwrites these arrays, so each object works on its own copy. The table holds
  // the 18 subkeys first, then the four S-boxes in a row.
  std::memcpy(subkey, kBlowfishInitial, 18 * 4);
  std::memcpy(sbox, kBlowfishInitial + 18, 4 * 256 * 4);
  u32 j = 0;
  for (u32 i = 0; i < 18; ++i) {
    u32 data = 0;
    for (u32 k = 0; k < 4; ++k) {
      // The key repeats until all 18 words are mixed: "abc" gives "abca", then "bcab". The u8 cast
      // keeps bytes from 0x80 up from sign-extending over the bytes already shifted in.
      data = (data << 8) | u8(mKey[j]);
      j = (j + 1) % mKeyLength;
    }
    subkey[i] ^= data;
  }
  // encipherBlock reads the members, so they must be set before the loops below.
  mpSubkey = subkey;
  mpSbox = sbox;
  // Each result is stored and is also the next input, so every pass runs with the tables changed
  // so far. The order is part of the algorithm: 9 passes fill the subkeys, then 512 fill the
  // S-boxes.
  u32 left = 0, right = 0;
  for (u32 i = 0; i < 18; i += 2) {
    encipherBlock(left, right);
    subkey[i] = left;
    subkey[i + 1] = right;
  }
  for (u32 i = 0; i < 4 * 256; i += 2) {
    encipherBlock(left, right);
    sbox[i] = left;
    sbox[i + 1] = right;
  }
  return true;
}

// Each byte of x, the highest first, picks a word from its own box of 256. The additions wrap at
// 2^32.
inline u32 KxCipher::f(u32 x) const {
  const u32* s = mpSbox;
  return ((s[x >> 24] + s[256 + ((x >> 16) & 0xff)]) ^ s[512 + ((x >> 8) & 0xff)]) + s[768 + (x & 0xff)];
}

void KxCipher::encipherBlock(u32& left, u32& right) const {
  u32 l = left, r = right;
  // Two rounds per pass, with l and r trading roles, so the halves need no swap until the end.
  for (u32 i = 0; i < 16; i += 2) {
    l ^= mpSubkey[i];
    r ^= f(l);
    r ^= mpSubkey[i + 1];
    l ^= f(r);
  }
  left = r ^ mpSubkey[17];
  right = l ^ mpSubkey[16];
}

void KxCipher::decipherBlock(u32& left, u32& right) const {
  u32 l = left, r = right;
  // The same rounds with the subkeys in reverse: 17 down to 2 here, then 0 and 1 below.
  for (u32 i = 17; i > 1; i -= 2) {
    l ^= mpSubkey[i];
    r ^= f(l);
    r ^= mpSubkey[i - 1];
    l ^= f(r);
  }
  left = r ^ mpSubkey[0];
  right = l ^ mpSubkey[1];
}

// Runs `block` over whole 8-byte blocks; the last bytes go through a padded
// block so nothing past the source is read. `padOut` writes that block whole
// (enciphered output is rounded up), otherwise only the bytes of the source.
template <class Block>
static void runBlocks(const u8* in, u8* out, u32 size, bool padOut, Block block) {
  // For 20 bytes, 16 go through the loop and 4 through tail; padOut then stores 24 bytes in all,
  // otherwise 20.
  const u32 whole = size / 8 * 8;
  for (u32 i = 0; i < whole; i += 8) {
    u32 l = kxRead32(in + i), r = kxRead32(in + i + 4);
    block(l, r);
    kxWrite32(out + i, l);
    kxWrite32(out + i + 4, r);
  }
  if (whole == size) return;
  u8 tail[8] = {};
  std::memcpy(tail, in + whole, size - whole);
  u32 l = kxRead32(tail), r = kxRead32(tail + 4);
  block(l, r);
  kxWrite32(tail, l);
  kxWrite32(tail + 4, r);
  std::memcpy(out + whole, tail, padOut ? 8 : size - whole);
}

u32 KxCipher::encipher(const void* source, void* destination, u32 size) {
  if (!mpSubkey || !source || !destination) return 0;
  runBlocks(static_cast<const u8*>(source), static_cast<u8*>(destination), size, true,
            [this](u32& l, u32& r) { encipherBlock(l, r); });
  return roundUp8(size);
}

// To recover 13 enciphered bytes, pass the 16 that encipher returned. With 13, the last five come
// out wrong, because a block deciphers correctly only when all eight bytes are present.
void KxCipher::decipher(const void* source, void* destination, u32 size) {
  if (!mpSubkey || !source || !destination) return;
  runBlocks(static_cast<const u8*>(source), static_cast<u8*>(destination), size, false,
            [this](u32& l, u32& r) { decipherBlock(l, r); });
}

u32 KxCipher::getK(u32 index) const { return settings().k[index & 3].load(std::memory_order_acquire); }

void KxCipher::getDigest(const void* data, u32 size, u8* out) const {
  if (!out) return;
  u32 h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  // Read once, so one digest uses the same four words for all its blocks.
  const u32 k[4] = {getK(0), getK(1), getK(2), getK(3)};
  auto compress = [&](const u8* block) {
    u32 w[80];
    for (u32 t = 0; t < 16; ++t) w[t] = loadBE(block + 4 * t);
    for (u32 t = 16; t < 80; ++t) w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (u32 t = 0; t < 80; ++t) {
      u32 fn;
      if (t < 20)
        fn = (b & c) | (~b & d);
      else if (t < 40 || t >= 60)
        fn = b ^ c ^ d;
      else
        fn = (b & c) | (b & d) | (c & d);
      const u32 temp = rotl(a, 5) + fn + e + w[t] + k[t / 20];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = temp;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  };
  const u8* in = static_cast<const u8*>(data);
  // Null data is hashed as an empty message.
  if (!in) size = 0;
  u32 done = 0;
  for (; size - done >= 64; done += 64) compress(in + done);
  u8 tail[128] = {};
  const u32 rest = size - done;
  if (rest) std::memcpy(tail, in + done, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8-byte length need 9 bytes: a rest of 55 just fills one block, while 56
  // needs a second.
  const u32 tailSize = rest > 55 ? 128 : 64;
  const u64 bits = u64(size) * 8;
  // The length in bits, big-endian, at the very end: 3 bytes of data put 24 in tail[63].
  for (u32 i = 0; i < 8; ++i) tail[tailSize - 1 - i] = u8(bits >> (8 * i));
  compress(tail);
  if (tailSize == 128) compress(tail + 64);
  for (u32 i = 0; i < 5; ++i) kxWrite32(out + 4 * i, h[i]);
}
