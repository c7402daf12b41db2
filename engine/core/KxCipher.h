#pragma once
// Blowfish over byte buffers in electronic codebook mode, and a SHA-1 digest.
//
// Byte order: a block is two 32-bit little-endian words, the first the left
// half; the digest's five state words are stored little-endian. Both are fixed
// by the files that exist.
//
// Settings (process-wide, with their defaults): the default key text, the
// digest's four round constants (FIPS 180-1) and three big-number parameters
// that take no part in enciphering.
#include "engine/core/KxTypes.h"

class KxCipher {
 public:
  static constexpr u32 KEY_MAX = 72;  // Blowfish uses at most 18 x 4 key bytes
  static constexpr u32 BLOCK = 8;
  static constexpr u32 DIGEST_SIZE = 20;

  // A 512-bit number, 16 words, the most significant first.
  struct BigNumber {
    u32 word[16];

    // "0x"/"0X" and hexadecimal digits, else decimal digits; one leading sign is skipped.
    void parse(const char* text);
    // The product modulo 2 to the 512th.
    static BigNumber multiply(const BigNumber& a, const BigNumber& b);
    // The count of significant bytes.
    u32 getLength() const;
  };

  KxCipher();
  virtual ~KxCipher();
  KxCipher(const KxCipher&) = delete;
  KxCipher& operator=(const KxCipher&) = delete;

  // Copies the key (the schedule may be made again later); null or empty
  // selects the default key.
  void setKey(const char* text);
  // False when the arrays cannot be allocated; nothing is enciphered then.
  bool makeKeySchedule();
  bool hasKeySchedule() const { return mpSubkey != nullptr; }

  // Returns size rounded up to 8: a final partial block is padded with zeros
  // in the destination, which must hold the rounded size. Source and
  // destination may be the same. 0 without a key schedule.
  u32 encipher(const void* source, void* destination, u32 size);
  // A final partial block of n bytes is deciphered as if padded with zeros;
  // only its n bytes are stored.
  void decipher(const void* source, void* destination, u32 size);
  void getDigest(const void* data, u32 size, u8* out) const;
  u32 getK(u32 index) const;

  u32 getKeyLength() const { return mKeyLength; }
  const BigNumber& getParameter(u32 index) const { return mParameter[index < 3 ? index : 0]; }
  const BigNumber& getProduct() const { return mProduct; }
  u32 getProductLength() const { return mProductLength; }

  // Settings.
  static void setDefaultKey(const char* text);  // null restores the built-in default
  static void getDefaultKey(char* out, u32 size);
  static void setDigestConstants(const u32* k);  // four words; null restores FIPS 180-1
  static void setParameters(const char* first, const char* second, const char* third);  // null: default

 private:
  void encipherBlock(u32& left, u32& right) const;
  void decipherBlock(u32& left, u32& right) const;
  u32 f(u32 x) const;
  void freeArrays();

  char mKey[KEY_MAX];
  u32 mKeyLength;
  BigNumber mParameter[3];
  BigNumber mProduct;
  u32 mProductLength;
  u32* mpSubkey;  // 18 words
  u32* mpSbox;    // 4 x 256 words
};
