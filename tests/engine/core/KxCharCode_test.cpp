/*
 * Tests conversion between Shift-JIS and UTF-8, the table behind it, code detection and a scanner
 * that follows characters byte by byte. The converters return the number of bytes including the
 * terminating NUL, or -1 on a fault, and with a null destination they only count. Two helpers run
 * them on exact-size copies of the input, and the cases compare the converting and counting
 * results. The table is checked first, since the later round trip takes its expected values from
 * it.
 */
#include "engine/core/KxCharCode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The returned count together with the text up to its terminator.
struct Converted {
  s32 result;
  std::string text;
};

using Converter = s32 (*)(const char*, s32, char*, s32);

// Converts from a heap copy of exactly the given bytes, so that a sanitizer
// sees any read past them.
Converted convert(Converter f, const std::string& in, s32 size = 64) {
  std::vector<char> source(in.begin(), in.end());
  // Filled with 0x7F so that a missing terminator shows up as extra characters in the text. One
  // byte is kept even when the size is zero or negative, so the pointer passed is not null and the
  // call is not taken for a count.
  std::vector<char> out(size > 0 ? size_t(size) : 1, '\x7f');
  const s32 r = f(source.data(), s32(source.size()), out.data(), size);
  return {r, size > 0 ? std::string(out.data(), strnlen(out.data(), size_t(size))) : std::string()};
}

// With a null destination the converter writes nothing and returns the size needed, terminator
// included.
s32 count(Converter f, const std::string& in) {
  std::vector<char> source(in.begin(), in.end());
  return f(source.data(), s32(source.size()), nullptr, 0);
}

}  // namespace

// The first 255 entries are the single bytes 1 to 255, so byte b is at index b - 1. The
// double-byte codes follow from index 255, in ascending order.
TEST(KxCharCode, TheTableFollowsCodePage932AndTheSingleByteRules) {
  const KxCharCodeEntry* t = getCharCodeTable();
  u32 previous = 0;
  for (u32 i = 0; i < KX_CHARCODE_TABLE_SIZE; ++i) {
    const u32 code = u32(t[i].sjisFirst) << 8 | t[i].sjisByte;
    ASSERT_GT(code, previous) << i;  // sorted, no duplicates
    previous = code;
    EXPECT_FALSE(code >= 0xF040 && code <= 0xF9FC) << std::hex << code;
    EXPECT_EQ(t[i].reserved, 0u);
    // The UTF-8 bytes are the code point's.
    const u32 cp = t[i].unicode;
    // A code point of 0 marks a code without a character, and its UTF-8 length is 0. Three bytes
    // are enough for the rest, as the field compared here never needs a fourth.
    const s32 expectedLength = cp == 0 ? 0 : cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    EXPECT_EQ(t[i].utf8Length, expectedLength) << std::hex << code;
  }
  EXPECT_EQ(t[0x41 - 1].unicode, 0x41);
  EXPECT_EQ(t[0x5C - 1].unicode, 0x5C);
  EXPECT_EQ(t[0x7E - 1].unicode, 0x7E);
  EXPECT_EQ(t[0xA1 - 1].unicode, 0xFF61);
  EXPECT_EQ(t[0xDF - 1].unicode, 0xFF9F);
  for (u32 b : {0x80u, 0xA0u, 0xE0u, 0xFDu, 0xFEu, 0xFFu}) EXPECT_EQ(t[b - 1].unicode, 0) << b;

  std::map<u32, u32> byCode;
  for (u32 i = 255; i < KX_CHARCODE_TABLE_SIZE; ++i) byCode[u32(t[i].sjisFirst) << 8 | t[i].sjisByte] = t[i].unicode;
  // Taken before the lookups below, because indexing the map with an absent code would insert it.
  // Such a code would read as 0 and fail its comparison.
  EXPECT_EQ(byCode.size(), 7724u);
  struct Known {
    // Several codes may share a character: 81E6, 879A and FA5B all stand for U+2235. Converting
    // back therefore has to choose one of them.
    u32 code, unicode;
  } known[] = {
      {0x8140, 0x3000}, {0x82A0, 0x3042}, {0x815F, 0xFF3C}, {0x8160, 0xFF5E}, {0x81E6, 0x2235}, {0x879A, 0x2235}, {0x8799, 0x22BF},
      {0xFA5B, 0x2235}, {0x8740, 0x2460}, {0xED40, 0x7E8A}, {0xFA5C, 0x7E8A}, {0xFC4B, 0x9ED1}, {0x889F, 0x4E9C},
      {0xEAA4, 0x7199},
  };
  for (const Known& k : known) EXPECT_EQ(byCode[k.code], k.unicode) << std::hex << k.code;
  EXPECT_EQ(byCode.count(0x8540), 0u);  // a valid pair with no character
}

// The length depends on the first byte alone: C0 gives 2 although it can only begin an over-long
// form, and the old five- and six-byte forms are counted too. Refusing those is left to the
// converter. For Shift-JIS, kind 1 is a plain byte, 2 a half-width katakana byte, 3 a pair, and 0
// an invalid start or second byte.
TEST(KxCharCode, SequenceLengthsAndShiftJisKinds) {
  struct Len {
    u8 b;
    s32 n;
  } lens[] = {{0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
              {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 0}, {0xFF, 0}};
  for (const Len& l : lens) EXPECT_EQ(utf8SequenceLength(l.b), l.n) << int(l.b);
  struct Kind {
    u8 b, next;
    s32 bytes, kind;
  } kinds[] = {
      {0x41, 0x00, 1, 1}, {0x00, 0x41, 1, 1}, {0xA1, 0x00, 1, 2}, {0xDF, 0x41, 1, 2}, {0x81, 0x40, 2, 3},
      {0x9F, 0xFC, 2, 3}, {0xE0, 0x80, 2, 3}, {0xEF, 0x7E, 2, 3}, {0x81, 0x7F, 0, 0}, {0x81, 0x3F, 0, 0},
      {0x81, 0xFD, 0, 0}, {0x80, 0x40, 0, 0}, {0xA0, 0x40, 0, 0}, {0xF0, 0x40, 0, 0}, {0xFA, 0x40, 0, 0},
      {0xFF, 0x40, 0, 0},
  };
  for (const Kind& k : kinds) {
    // Starts at -1 so that a call which leaves the kind unset is noticed, also for invalid bytes,
    // where 0 must be written.
    s32 kind = -1;
    EXPECT_EQ(sjisCharKind(k.b, k.next, &kind), k.bytes) << int(k.b) << " " << int(k.next);
    EXPECT_EQ(kind, k.kind) << int(k.b) << " " << int(k.next);
  }
}

TEST(KxCharCode, Conversions) {
  // The results include the NUL: the single byte B1 becomes three UTF-8 bytes, so 4. The literal
  // after 85 40 is split because the letter a is a hex digit and would otherwise be read as part
  // of the escape.
  struct Case {
    Converter f;
    std::string in;
    s32 result;
    std::string out;
  } cases[] = {
      {sjisToUtf8, "\xB1", 4, "\xEF\xBD\xB1"},
      {utf8ToSjis, "\xE2\x88\xB5", 3, "\x81\xE6"},  // the lowest of 81E6, 879A and FA5B
      {utf8ToSjis, "\xE7\xBA\x8A", 3, "\xED\x40"},  // NEC-selected before IBM
      {sjisToUtf8, "\x85\x40" "a", 2, "a"},          // a pair with no character is skipped
      {sjisToUtf8, "abc\x82\xA0", 7, "abc\xE3\x81\x82"},
      {utf8ToSjis, "abc\xE3\x81\x82", 6, "abc\x82\xA0"},
      {utf8ToSjis, "\xEF\xBD\xB1", 2, "\xB1"},
      {utf8ToSjis, "\\~", 3, "\\~"},
      {sjisToUtf8, "", 1, ""},
      {sjisToUtf8, std::string("ab\0cd", 5), 3, "ab"},  // a NUL ends the text
  };
  for (const Case& c : cases) {
    const Converted r = convert(c.f, c.in);
    EXPECT_EQ(r.result, c.result) << c.in;
    EXPECT_EQ(r.text, c.out) << c.in;
    EXPECT_EQ(count(c.f, c.in), c.result) << c.in;
  }
  EXPECT_EQ(count(sjisToUtf8, "\x82\xA0"), 4);
}

// A fault gives -1, both when converting and when only counting. What was converted before it
// stays in the destination and is terminated, so "a" followed by a cut-off sequence leaves "a".
TEST(KxCharCode, BadInputsFailCleanly) {
  struct Case {
    Converter f;
    std::string in;
    std::string before;  // what was converted before the fault
  } cases[] = {
      {utf8ToSjis, "\xF0\x9F\x98\x80", ""},       // four bytes: no table entry
      {utf8ToSjis, "a\xE3\x81", "a"},             // cut off
      {utf8ToSjis, "\xE3", ""},
      {utf8ToSjis, "\x80", ""},                   // a stray continuation byte
      {utf8ToSjis, "\xC0\xAF", ""},               // over-long '/'
      {utf8ToSjis, "\xE0\x80\xAF", ""},
      {utf8ToSjis, "\xED\xA0\x80", ""},           // a surrogate
      {utf8ToSjis, "\xF8\x88\x80\x80\x80", ""},
      {utf8ToSjis, "\xFC\x84\x80\x80\x80\x80", ""},
      {utf8ToSjis, "x\xFE", "x"},
      {utf8ToSjis, "\xEF\xBF\xBF", ""},           // a character code page 932 lacks
      {sjisToUtf8, "\xF0\x40", ""},               // the user-defined area
      {sjisToUtf8, "ab\x82", "ab"},               // a lead byte at the end
      {sjisToUtf8, "\x82\x20", ""},               // a bad second byte
      {sjisToUtf8, "\x80", ""},
      {sjisToUtf8, "\xA0", ""},
      {sjisToUtf8, "\xFD", ""},
      {sjisToUtf8, "z\xFF\x40", "z"},
  };
  for (const Case& c : cases) {
    const Converted r = convert(c.f, c.in);
    EXPECT_EQ(r.result, -1) << c.in;
    EXPECT_EQ(r.text, c.before) << c.in;
    EXPECT_EQ(count(c.f, c.in), -1) << c.in;
  }
}

// A source length of -1 means up to the NUL. A destination without room is an error, while a null
// destination asks for a count.
TEST(KxCharCode, DestinationLimits) {
  char out[8];
  EXPECT_EQ(sjisToUtf8("abc", -1, out, 0), -1);
  EXPECT_EQ(sjisToUtf8("abc", -1, out, -3), -1);
  EXPECT_EQ(sjisToUtf8("abc", 2, nullptr, 0), 3);  // the source length counts
  // Filled exactly before the source ends: terminated, the size returned.
  Converted r = convert(sjisToUtf8, "abcdef", 4);
  // The return value alone does not tell that "def" was dropped: an exact fit, as in the four-byte
  // case further down, also returns 4.
  EXPECT_EQ(r.result, 4);
  EXPECT_EQ(r.text, "abc");
  // A whole character that does not fit: -1, terminated where it stopped.
  r = convert(sjisToUtf8, "ab\x82\xA0", 4);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.text, "ab");
  // The letter and the two-byte character would fill all 3 bytes and leave no room for the
  // terminator, so the character is not written. One more byte makes it fit.
  r = convert(utf8ToSjis, "a\xE3\x81\x82", 3);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.text, "a");
  r = convert(utf8ToSjis, "a\xE3\x81\x82", 4);
  EXPECT_EQ(r.result, 4);
  EXPECT_EQ(r.text, "a\x82\xA0");
  // A destination of one byte holds only the terminator.
  r = convert(sjisToUtf8, "x", 1);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.text, "");
}

TEST(KxCharCode, EveryDoubleByteCodeRoundTripsToItsLowestCode) {
  const KxCharCodeEntry* t = getCharCodeTable();
  std::map<u32, u32> lowest;  // code point -> lowest code
  // emplace keeps the first entry for a code point, and as the table is sorted, that is the lowest
  // code.
  for (u32 i = 255; i < KX_CHARCODE_TABLE_SIZE; ++i) lowest.emplace(t[i].unicode, u32(t[i].sjisFirst) << 8 | t[i].sjisByte);
  u32 checked = 0;
  for (u32 i = 255; i < KX_CHARCODE_TABLE_SIZE; ++i) {
    const std::string sjis{char(t[i].sjisFirst), char(t[i].sjisByte)};
    s32 kind;
    // The table also holds pairs starting with FA to FC, which the character test does not accept,
    // so they are expected to fail instead of making the round trip.
    const bool convertible = sjisCharKind(t[i].sjisFirst, t[i].sjisByte, &kind) == 2;
    const Converted u = convert(sjisToUtf8, sjis);
    if (!convertible) {
      EXPECT_EQ(u.result, -1);  // FA-FC lie outside the double-byte first bytes
      continue;
    }
    // The table's byte count plus the terminator. The way back gives 3: two bytes and the
    // terminator.
    ASSERT_EQ(u.result, t[i].utf8Length + 1);
    const Converted back = convert(utf8ToSjis, u.text);
    ASSERT_EQ(back.result, 3);
    // The casts to u8 stop a negative char from spreading its sign into the upper bits. The code
    // may differ from the one started with: 879A comes back as 81E6.
    const u32 code = u32(u8(back.text[0])) << 8 | u8(back.text[1]);
    EXPECT_EQ(code, lowest[t[i].unicode]);
    ++checked;
  }
  // Guards against a loop that skips nearly everything and so passes without testing much.
  EXPECT_GT(checked, 7000u);
}

// Text is judged by which code its bytes are valid in. The byte order mark alone counts as
// Shift-JIS, because EF BB is a valid pair and BF a katakana byte; followed by UTF-8 text it is
// taken as a mark. E9 20 fits neither code, as 20 is no second byte in either.
TEST(KxCharCode, DetectsTheCode) {
  const std::string kanjiSjis = "\x8A\xBF\x8E\x9A";  // 漢字
  const std::string kanjiUtf8 = "\xE6\xBC\xA2\xE5\xAD\x97";
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    s32 kind;
  } cases[] = {
      {"plain", KX_CHARCODE_ASCII},          {"", KX_CHARCODE_ASCII},
      {kanjiSjis, KX_CHARCODE_SJIS},         {kanjiUtf8, KX_CHARCODE_UTF8},
      {mark + kanjiUtf8, KX_CHARCODE_UTF8_BOM}, {mark, KX_CHARCODE_SJIS},
      {mark + "\xE3\x81\x82", KX_CHARCODE_UTF8_BOM}, {"\xE9\x20\x41", KX_CHARCODE_UNKNOWN},
      {"\xB1\xB2", KX_CHARCODE_SJIS},       {"abc\xE3\x81", KX_CHARCODE_SJIS},  // cut UTF-8, valid Shift-JIS
      {"\xFF\xFE", KX_CHARCODE_UNKNOWN},
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.text.begin(), c.text.end());
    EXPECT_EQ(detectCharCode(text.data(), s32(text.size())), c.kind) << c.text;
  }
  EXPECT_EQ(detectCharCode("abc\x82\xA0", 3), KX_CHARCODE_ASCII);  // only the given length
  // The explicit length keeps the bytes after the NUL in the string, so the check has to stop at
  // the NUL by itself.
  EXPECT_TRUE(isAsciiText(std::string("ab\0\x82", 4).data(), 4));   // up to the NUL
  EXPECT_FALSE(isAsciiText("ab\x82", -1));
  EXPECT_TRUE(isAsciiText(nullptr, -1));
}

// The scanner keeps state between calls, so the bytes must be fed in order. A first byte sets the
// number of bytes still to come, each later byte lowers it, and the character is complete when it
// reaches zero.
TEST(KxCharCode, ScannerFollowsCharacters) {
  cCharCodeScanner s;
  EXPECT_EQ(s.getKind(), KX_CHARCODE_UNKNOWN);
  EXPECT_TRUE(s.isComplete());
  const char utf8[] = "\xE3\x81\x82";
  // The kind is detected from the whole text before any byte is fed.
  s.setCharCode(utf8);
  EXPECT_EQ(s.getKind(), KX_CHARCODE_UTF8);
  s.feed(utf8, 0);
  EXPECT_TRUE(s.isLeadByte());
  EXPECT_EQ(s.getRemaining(), 2);
  s.feed(utf8, 1);
  EXPECT_FALSE(s.isLeadByte());
  EXPECT_FALSE(s.isComplete());
  s.feed(utf8, 2);
  EXPECT_TRUE(s.isComplete());

  const char sjis[] = "a\x82\xA0";
  // Reuses the scanner after a complete character. 82 cannot start a UTF-8 character, so this text
  // is detected as Shift-JIS, where one byte follows the first.
  s.setCharCode(sjis);
  EXPECT_EQ(s.getKind(), KX_CHARCODE_SJIS);
  s.feed(sjis, 0);
  EXPECT_FALSE(s.isLeadByte());
  EXPECT_TRUE(s.isComplete());
  s.feed(sjis, 1);
  EXPECT_TRUE(s.isLeadByte());
  EXPECT_EQ(s.getRemaining(), 1);
  s.feed(sjis, 2);
  EXPECT_TRUE(s.isComplete());

  const char ascii[] = "\xE3";
  // The kind is forced here, not detected: the same E3 that opened a three-byte character above
  // now counts as complete by itself.
  s.setKind(KX_CHARCODE_ASCII);
  s.feed(ascii, 0);  // other kinds open nothing
  EXPECT_TRUE(s.isComplete());
  EXPECT_FALSE(s.isLeadByte());
}
