/*
 * Checks a Blowfish cipher, a SHA-1 digest and 512-bit number arithmetic against known results,
 * then the stream that enciphers data block by block over another stream. Known results are
 * written as big-endian hex, and the helpers turn them into bytes and reverse 4-byte groups to
 * suit the cipher's little-endian words. A cipher must have its key schedule made before it
 * enciphers. The stream tests write into a buffer the test holds, let the writer close at the end
 * of a scope, then read back through a second stream with the same key and block size. The default
 * key and digest constants are static, so tests that change them restore them with null.
 */
#include "engine/core/KxCipher.h"
#include "engine/core/KxCipherStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two digits make one byte, so "01A1" gives 0x01, 0xA1, and an odd last digit is dropped. The test
// of text[i] comes first, which keeps text[i + 1] from being read beyond the terminator.
std::vector<u8> hex(const char* text) {
  std::vector<u8> out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) out.push_back(u8(std::stoul(std::string(text + i, 2), nullptr, 16)));
  return out;
}

std::string toHex(const u8* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The published vectors load each half big-endian; this cipher loads them
// little-endian, so each 4-byte group is reversed on the way in and out.
std::vector<u8> swapWords(std::vector<u8> b) {
  // Only whole groups are reversed: 51 86 6F D5 becomes D5 6F 86 51, and one to three bytes left
  // at the end stay as they are. Applying it twice gives the input back, so the same helper serves
  // both directions.
  for (size_t i = 0; i + 4 <= b.size(); i += 4) {
    std::swap(b[i], b[i + 3]);
    std::swap(b[i + 1], b[i + 2]);
  }
  return b;
}

// No key is set here, since the digest doesn't depend on one. Each call uses a new cipher, but the
// static digest constants in force at that moment still apply to it.
std::string digestOf(const std::string& message) {
  KxCipher c;
  u8 out[20];
  c.getDigest(message.data(), u32(message.size()), out);
  // Back to the standard's big-endian words for comparison.
  std::vector<u8> words(out, out + 20);
  words = swapWords(words);
  return toHex(words.data(), 20);
}

}  // namespace

TEST(KxCipher, BlowfishMatchesThePublishedVectors) {
  // Eric Young's set (key, clear, cipher), the ones whose keys have no zero byte.
  struct Case {
    const char *key, *clear, *cipher;
  } cases[] = {
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
      {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
      {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
      {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
  };
  for (const Case& c : cases) {
    std::vector<u8> key = hex(c.key);
    // setKey gets a bare pointer with no length, so the key ends at its first zero byte and needs
    // this terminator. A vector key holding a zero byte would be cut short there.
    key.push_back(0);
    KxCipher cipher;
    cipher.setKey(reinterpret_cast<const char*>(key.data()));
    ASSERT_TRUE(cipher.makeKeySchedule());
    // For 0123456789ABCDEF the bytes become 67 45 23 01 EF CD AB 89, which load little-endian as
    // 0x01234567 and 0x89ABCDEF, the halves the published vector means.
    const std::vector<u8> clear = swapWords(hex(c.clear));
    u8 out[8];
    EXPECT_EQ(cipher.encipher(clear.data(), out, 8), 8u);
    const std::vector<u8> got = swapWords(std::vector<u8>(out, out + 8));
    // The expected text goes through hex and toHex as well, because the table is in capitals and
    // toHex writes small letters.
    EXPECT_EQ(toHex(got.data(), 8), toHex(hex(c.cipher).data(), 8)) << c.key;
    u8 back[8];
    // Deciphers the raw output, not the reversed copy in got, so the result must equal clear as it
    // was passed in.
    cipher.decipher(out, back, 8);
    EXPECT_EQ(std::memcmp(back, clear.data(), 8), 0) << c.key;
  }
}

TEST(KxCipher, APartialBlockIsPaddedWithoutReadingPastTheBuffer) {
  KxCipher c;
  c.setKey("a key");
  ASSERT_TRUE(c.makeKeySchedule());
  std::vector<u8> plain(13);  // exactly 13 bytes on the heap: a sanitizer sees any overread
  // The values 1 to 13 are all nonzero, so a zero in the result can only be padding.
  for (u32 i = 0; i < 13; ++i) plain[i] = u8(i + 1);
  std::vector<u8> out(16, 0xEE);
  EXPECT_EQ(c.encipher(plain.data(), out.data(), 13), 16u);
  // The 0xEE fill differs from the expected padding, so zeros at 13 to 15 prove that decipher
  // wrote them.
  std::vector<u8> back(16, 0xEE);
  c.decipher(out.data(), back.data(), 16);
  std::vector<u8> expected = plain;
  // 13 bytes round up to two 8-byte blocks, so three zeros follow the data.
  expected.resize(16, 0);
  EXPECT_EQ(back, expected);

  // Deciphering a 13-byte tail reads only those bytes.
  std::vector<u8> cut(out.begin(), out.begin() + 13), part(13);
  c.decipher(cut.data(), part.data(), 13);
  // Thirteen bytes hold one whole block and five bytes of the next. The second block can't be
  // recovered without its last three cipher bytes, so only the first eight are compared.
  EXPECT_EQ(std::vector<u8>(part.begin(), part.begin() + 8), std::vector<u8>(plain.begin(), plain.begin() + 8));

  // In place, and with equal blocks giving equal cipher text.
  u8 same[16];
  std::memset(same, 'q', 16);
  EXPECT_EQ(c.encipher(same, same, 16), 16u);
  EXPECT_EQ(std::memcmp(same, same + 8, 8), 0);
  EXPECT_EQ(c.encipher(same, same, 0), 0u);
}

TEST(KxCipher, TheKeyIsCopiedAndAnEmptyKeyIsTheDefault) {
  char key[16];
  std::strcpy(key, "transient key");
  KxCipher a;
  a.setKey(key);
  // The overwrite falls between setKey and makeKeySchedule, so the two ciphers can agree only if
  // setKey took its own copy of the text.
  std::memset(key, 'X', sizeof key - 1);  // the caller's text is gone
  ASSERT_TRUE(a.makeKeySchedule());
  KxCipher b;
  b.setKey("transient key");
  ASSERT_TRUE(b.makeKeySchedule());
  u8 block[8] = {1, 2, 3, 4, 5, 6, 7, 8}, x[8], y[8];
  a.encipher(block, x, 8);
  b.encipher(block, y, 8);
  EXPECT_EQ(std::memcmp(x, y, 8), 0);

  char fallback[64];
  // Fetches the default key as text, so that setting it openly can be compared with what an empty
  // and a null key select.
  KxCipher::getDefaultKey(fallback, sizeof fallback);
  EXPECT_EQ(std::strlen(fallback), 20u);
  KxCipher empty, nul, def;
  empty.setKey("");
  nul.setKey(nullptr);
  def.setKey(fallback);
  u8 e[8], n[8], d[8];
  for (KxCipher* c : {&empty, &nul, &def}) ASSERT_TRUE(c->makeKeySchedule());
  empty.encipher(block, e, 8);
  nul.encipher(block, n, 8);
  def.encipher(block, d, 8);
  EXPECT_EQ(std::memcmp(e, d, 8), 0);
  EXPECT_EQ(std::memcmp(n, d, 8), 0);

  // The default key is a setting.
  KxCipher::setDefaultKey("another default");
  KxCipher other;
  other.setKey("");
  // "another default" has 15 characters; the empty key picks up the new default, not the built-in
  // one of 20.
  EXPECT_EQ(other.getKeyLength(), 15u);
  // The default is shared by the whole process, so it must be put back or later ciphers with an
  // empty key would use the wrong one.
  KxCipher::setDefaultKey(nullptr);
  KxCipher restored;
  // setKey was not called on this object: a new cipher already holds the default key.
  EXPECT_EQ(restored.getKeyLength(), 20u);

  // Keys past 72 bytes change nothing: the schedule uses 72.
  std::string longKey(100, 'k'), cut(72, 'k');
  KxCipher l, m;
  l.setKey(longKey.c_str());
  m.setKey(cut.c_str());
  l.makeKeySchedule();
  m.makeKeySchedule();
  l.encipher(block, x, 8);
  m.encipher(block, y, 8);
  EXPECT_EQ(std::memcmp(x, y, 8), 0);

  // With a key but no schedule, encipher reports 0 bytes.
  KxCipher unscheduled;
  EXPECT_EQ(unscheduled.encipher(block, x, 8), 0u);
}

TEST(KxCipher, DigestIsSha1WithLittleEndianWords) {
  struct Case {
    std::string message;
    const char* sha1;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {std::string(55, 'x'), nullptr},  // one block of padding
      {std::string(56, 'x'), nullptr},  // two
      {std::string(64, 'x'), nullptr},
  };
  for (const Case& c : cases) {
    if (c.sha1) {
      EXPECT_EQ(digestOf(c.message), c.sha1) << c.message.size();
    }
  }
  // SHA-1 appends one marker byte and an 8-byte length. 55 + 9 = 64 fills one block exactly, while
  // 56 + 9 = 65 runs into a second.
  EXPECT_NE(digestOf(std::string(55, 'x')), digestOf(std::string(56, 'x')));

  KxCipher k;
  u8 out[20];
  // Looks at the raw output without digestOf's reversal: the word a9993e36 lies in memory as 36 3e
  // 99 a9.
  k.getDigest("abc", 3, out);
  EXPECT_EQ(out[0], 0x36);  // first word a9993e36, stored little-endian
  EXPECT_EQ(out[3], 0xa9);
  EXPECT_EQ(k.getK(0), 0x5A827999u);
  EXPECT_EQ(k.getK(3), 0xCA62C1D6u);

  const u32 own[4] = {1, 2, 3, 4};
  // The constants are static, so the change reaches k, which already exists, as well as the new
  // cipher that digestOf makes. Until null restores them, digests differ from SHA-1.
  KxCipher::setDigestConstants(own);
  EXPECT_EQ(k.getK(2), 3u);
  EXPECT_NE(digestOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  KxCipher::setDigestConstants(nullptr);
  EXPECT_EQ(digestOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(KxCipher, BigNumbers) {
  struct Case {
    const char* text;
    // low is the last word and next the one before it; length counts bytes without leading zeros.
    // 4294967296 is 2^32, so low is 0, next is 1 and five bytes are needed.
    u32 low, next, length;
  } cases[] = {
      {"0x1234", 0x1234, 0, 2},  {"0X00ff", 0xff, 0, 1},       {"-42", 42, 0, 1},
      {"+4294967296", 0, 1, 5},  {"", 0, 0, 0},                {"0x", 0, 0, 0},
      {"12ab", 12, 0, 1},        {"0x123456789ABCDEF0", 0x9ABCDEF0, 0x12345678, 8},
  };
  for (const Case& c : cases) {
    KxCipher::BigNumber n;
    // A sign is skipped and the magnitude kept, so "-42" gives 42. Without an 0x prefix the digits
    // are decimal and parsing stops at the first other character: "12ab" gives 12.
    n.parse(c.text);
    EXPECT_EQ(n.word[15], c.low) << c.text;
    EXPECT_EQ(n.word[14], c.next) << c.text;
    EXPECT_EQ(n.getLength(), c.length) << c.text;
  }
  KxCipher::BigNumber a, b;
  a.parse("0xFFFFFFFFFFFFFFFF");
  b.parse("0xFFFFFFFFFFFFFFFF");
  const KxCipher::BigNumber p = KxCipher::BigNumber::multiply(a, b);  // 2^128 - 2^65 + 1
  EXPECT_EQ(p.word[15], 1u);
  EXPECT_EQ(p.word[14], 0u);
  // The upper 64 bits of the product are 2^64 - 2, since 2^65 is 2 * 2^64. That puts FFFFFFFE here
  // and FFFFFFFF in the word above, which exercises carries across words.
  EXPECT_EQ(p.word[13], 0xFFFFFFFEu);
  EXPECT_EQ(p.word[12], 0xFFFFFFFFu);
  EXPECT_EQ(p.getLength(), 16u);
  KxCipher::BigNumber zero;
  zero.parse("0");
  EXPECT_EQ(KxCipher::BigNumber::multiply(a, zero).getLength(), 0u);
  KxCipher::BigNumber big;
  big.parse(("0x1" + std::string(127, '0')).c_str());  // 2^508
  // 2^508 squared is 2^1016, a multiple of 2^512, so all 16 words end up zero and the length is 0.
  EXPECT_EQ(KxCipher::BigNumber::multiply(big, big).getLength(), 0u);  // modulo 2^512

  KxCipher c;
  // The parameters and their product are ready in a new cipher, with no setup call.
  EXPECT_EQ(c.getParameter(0).getLength(), 12u);
  EXPECT_EQ(c.getProductLength(), c.getProduct().getLength());
  EXPECT_GE(c.getProductLength(), 23u);
}

// Closing a cipher stream closes its inner stream; these write into buffers
// the test keeps, so the bytes outlive the streams.
TEST(KxCipherStream, WritesWholeBlocksAndPadsTheLastAtClose) {
  // 5001 is not a multiple of 8 and is padded to 5008; 5000 is 625 * 8 and needs no padding.
  for (u32 length : {5001u, 5000u}) {
    std::vector<u8> backing(8192);
    KxMemoryStream inner(backing.data(), u32(backing.size()), KxMemoryStream::WRITABLE);
    std::string plain(length, '\0');
    for (u32 i = 0; i < length; ++i) plain[i] = char(i * 31 + 7);
    const u32 stored = length == 5001 ? 5008u : 5000u;
    {
      // Declared after inner, so it is destroyed first and can still reach inner when it closes.
      KxCipherStream s(KxCipherStream::MODE_WRITE, &inner, "stream key", 4096);
      EXPECT_TRUE(s.isWritable());
      EXPECT_FALSE(s.isReadable());
      EXPECT_EQ(s.write(plain.data(), length), length);
      EXPECT_EQ(inner.getPosition(), 4096u);  // the first block went at once
      // The size includes bytes still held in the stream: after 4096 went out, 905 of the 5001 are
      // waiting.
      EXPECT_EQ(s.getSize(), length);
      s.flush();
      // The held 905 bytes are padded to 912, and 4096 + 912 = 5008.
      EXPECT_EQ(inner.getPosition(), stored);
      EXPECT_EQ(s.getPosition(), stored);
    }
    KxMemoryStream readBack(backing.data(), stored, KxMemoryStream::READABLE);
    KxCipherStream r(KxCipherStream::MODE_READ, &readBack, "stream key", 4096);
    // The reader's size is the stored size, so padding counts as data. A caller who needs the true
    // length, 5001, must keep it elsewhere.
    EXPECT_EQ(r.getSize(), stored);
    std::string got(stored, '\0');
    // Asks for 100 bytes more than exist; got has room for just the stored bytes, so read must
    // stop at the end.
    EXPECT_EQ(r.read(got.data(), stored + 100), stored);
    EXPECT_EQ(got.substr(0, length), plain);
    EXPECT_EQ(got.substr(length), std::string(stored - length, '\0'));
    EXPECT_EQ(r.read(got.data(), 1), 0u);
  }
}

TEST(KxCipherStream, SeekingReadsFromTheRightBlock) {
  std::vector<u8> backing(16384);
  std::string plain(10000, '\0');
  // Mixing in the higher bits makes blocks differ: offset 0 holds 0 but offset 4096 holds 16, so
  // reading the wrong block shows up.
  for (u32 i = 0; i < plain.size(); ++i) plain[i] = char(i ^ (i >> 8));
  {
    KxMemoryStream inner(backing.data(), u32(backing.size()), KxMemoryStream::WRITABLE);
    KxCipherStream w(KxCipherStream::MODE_WRITE, &inner, "seek key", 4096);
    w.write(plain.data(), 10000);
  }
  KxMemoryStream data(backing.data(), 10000, KxMemoryStream::READABLE);
  KxCipherStream r(KxCipherStream::MODE_READ, &data, "seek key", 4096);
  char b[8];
  EXPECT_EQ(r.read(b, 8), 8u);
  EXPECT_EQ(r.seek(4100, KxStream::ORIGIN_BEGIN), 4100u);
  // The inner stream is placed at the start of the block holding 4100, because a block is
  // deciphered from its beginning; the read then starts 4 bytes in.
  EXPECT_EQ(data.getPosition(), 4096u);
  EXPECT_EQ(r.read(b, 8), 8u);
  EXPECT_EQ(std::string(b, 8), plain.substr(4100, 8));
  // The last read ended at 4108, and 4108 - 108 = 4000 lies back in the first block.
  EXPECT_EQ(r.seek(-108, KxStream::ORIGIN_CURRENT), 4000u);
  EXPECT_EQ(r.read(b, 8), 8u);
  EXPECT_EQ(std::string(b, 8), plain.substr(4000, 8));
  // An offset from the end counts backwards: 10000 - 16 = 9984.
  EXPECT_EQ(r.seek(16, KxStream::ORIGIN_END), 9984u);
  EXPECT_EQ(r.read(b, 8), 8u);
  EXPECT_EQ(std::string(b, 8), plain.substr(9984, 8));
  // A target before the start is held at 0.
  EXPECT_EQ(r.seek(-50, KxStream::ORIGIN_BEGIN), 0u);
  r.skip(8200);
  EXPECT_EQ(r.getPosition(), 8200u);
  EXPECT_EQ(r.read(b, 8), 8u);
  EXPECT_EQ(std::string(b, 8), plain.substr(8200, 8));
  // A position beyond the end is accepted as given; it is the read that then returns nothing.
  EXPECT_EQ(r.seek(20000, KxStream::ORIGIN_BEGIN), 20000u);
  EXPECT_EQ(r.read(b, 8), 0u);  // past the end
}

TEST(KxCipherStream, RewritingInsideWrittenDataKeepsTheRest) {
  std::vector<u8> backing(8192, 0);
  std::string plain(5000, 'p');
  {
    // The inner stream must be readable too, because changing two bytes means deciphering the
    // block around them first.
    KxMemoryStream inner(backing.data(), u32(backing.size()), KxMemoryStream::READABLE | KxMemoryStream::WRITABLE);
    KxCipherStream w(KxCipherStream::MODE_WRITE, &inner, "rmw", 4096);
    w.write(plain.data(), 5000);
    EXPECT_EQ(w.seek(10, KxStream::ORIGIN_BEGIN), 10u);  // the tail goes out first
    EXPECT_EQ(w.write("XY", 2), 2u);                      // the block is read, changed, written
  }
  KxMemoryStream data(backing.data(), 5000, KxMemoryStream::READABLE);
  KxCipherStream r(KxCipherStream::MODE_READ, &data, "rmw", 4096);
  std::string got(5000, '\0');
  EXPECT_EQ(r.read(got.data(), 5000), 5000u);
  plain[10] = 'X';
  plain[11] = 'Y';
  // Comparing all 5000 bytes shows that the neighbours in the rewritten block and the tail beyond
  // 4096 survived.
  EXPECT_EQ(got, plain);
}

TEST(KxCipherStream, TruncatedDataAndOddSettingsFailCleanly) {
  // An enciphered file cut to a length that is not a multiple of 8.
  std::vector<u8> backing(128);
  {
    KxMemoryStream inner(backing.data(), u32(backing.size()), KxMemoryStream::WRITABLE);
    KxCipherStream w(KxCipherStream::MODE_WRITE, &inner, "cut", 64);
    w.write(std::string(100, 'c').data(), 100);
  }
  // 100 bytes were stored as 104. A cut at 99 leaves twelve whole cipher blocks, 96 bytes, and
  // three stray ones.
  std::vector<u8> cut(backing.begin(), backing.begin() + 99);
  KxMemoryStream data(cut.data(), 99, KxMemoryStream::READABLE);
  KxCipherStream r(KxCipherStream::MODE_READ, &data, "cut", 64);
  std::string got(200, '\0');
  // The three stray bytes are counted in the result, but their content can't be restored, so only
  // the first 96 are compared.
  EXPECT_EQ(r.read(got.data(), 200), 99u);
  EXPECT_EQ(got.substr(0, 96), std::string(96, 'c'));

  // A default-made stream has neither a mode nor an inner stream; its calls return 0 instead of
  // reaching through a missing pointer.
  KxCipherStream none;
  EXPECT_FALSE(none.isReadable());
  EXPECT_EQ(none.read(got.data(), 1), 0u);
  EXPECT_EQ(none.write("x", 1), 0u);
  EXPECT_EQ(none.seek(5, KxStream::ORIGIN_BEGIN), 0u);

  // A block size of 0 or 5 becomes 8: no endless loop, blocks stay whole.
  for (u32 size : {0u, 5u}) {
    std::vector<u8> out(64);
    {
      KxMemoryStream inner(out.data(), u32(out.size()), KxMemoryStream::WRITABLE);
      KxCipherStream w(KxCipherStream::MODE_WRITE, &inner, "k", size);
      EXPECT_EQ(w.write("0123456789abcdefXYZ", 19), 19u);
      w.flush();
      // 19 bytes fill two 8-byte blocks and part of a third, so 24 are stored.
      EXPECT_EQ(inner.getPosition(), 24u);
    }
    KxMemoryStream in(out.data(), 24, KxMemoryStream::READABLE);
    KxCipherStream r2(KxCipherStream::MODE_READ, &in, "k", size);
    char b[24];
    EXPECT_EQ(r2.read(b, 24), 24u);
    EXPECT_EQ(std::string(b, 19), "0123456789abcdefXYZ");
  }
}
