/*
 * Converts text between Shift-JIS and UTF-8 through one table, guesses which encoding a text uses,
 * and follows character boundaries byte by byte. The table is in Shift-JIS order, so one direction
 * searches it directly and the other goes through an index sorted by UTF-8 bytes. Both converters
 * split the source into characters, look them up and append the result through Output, which
 * settles truncation, termination and the return value. The scanner is separate: setCharCode()
 * must choose the encoding before feed() is given the bytes in order.
 */
#include "engine/core/KxCharCode.h"

#include <algorithm>
#include <cstring>

namespace {

const KxCharCodeEntry kTable[] = {
#include "KxCharCodeTable.inc"
};
static_assert(sizeof kTable / sizeof kTable[0] == KX_CHARCODE_TABLE_SIZE);
// Entries for the single-byte codes 1 to 255 come first, so code c sits at index c - 1; the
// double-byte codes follow.
constexpr u32 kSingles = 255;

// The UTF-8 bytes of an entry as one number (4 bytes, unused ones 0).
inline u32 utf8Key(const u8* bytes, s32 n) {
  // The first byte lands in the highest position, so comparing keys as numbers orders them as byte
  // strings: E3 81 82 becomes 0xE3818200.
  u32 key = 0;
  for (s32 i = 0; i < 4; ++i) key = (key << 8) | (i < n ? bytes[i] : 0);
  return key;
}

// Table indices ordered by UTF-8 bytes; equal bytes keep table order, so a
// character listed under several codes finds its lowest code first, as a
// search through the table in code order would.
struct Utf8Index {
  u16 index[KX_CHARCODE_TABLE_SIZE];
  u32 key[KX_CHARCODE_TABLE_SIZE];
  // Entries without a UTF-8 form are left out, so this can be below the table size; index and key
  // run in parallel up to it.
  u32 count = 0;
  Utf8Index() {
    for (u32 i = 0; i < KX_CHARCODE_TABLE_SIZE; ++i)
      if (kTable[i].utf8Length > 0) index[count++] = u16(i);
    std::stable_sort(index, index + count, [](u16 a, u16 b) {
      return utf8Key(kTable[a].utf8, kTable[a].utf8Length) < utf8Key(kTable[b].utf8, kTable[b].utf8Length);
    });
    for (u32 i = 0; i < count; ++i) key[i] = utf8Key(kTable[index[i]].utf8, kTable[index[i]].utf8Length);
  }
};

const Utf8Index& utf8Index() {
  // Built on the first search; the language makes that initialization happen once even when
  // threads race for it.
  static const Utf8Index index;
  return index;
}

const KxCharCodeEntry* findUtf8(const u8* bytes, s32 n) {
  if (n < 1 || n > 3) return nullptr;  // the table has nothing longer
  const Utf8Index& ix = utf8Index();
  const u32 key = utf8Key(bytes, n);
  // Takes the first of several equal keys, which the stable sort made the one with the lowest
  // Shift-JIS code.
  const u32* at = std::lower_bound(ix.key, ix.key + ix.count, key);
  return at != ix.key + ix.count && *at == key ? &kTable[ix.index[at - ix.key]] : nullptr;
}

const KxCharCodeEntry* findSjis(u8 first, u8 second) {
  const u32 code = u32(first) << 8 | second;
  const KxCharCodeEntry* begin = kTable + kSingles;
  const KxCharCodeEntry* end = kTable + KX_CHARCODE_TABLE_SIZE;
  // Needs the entries after the single-byte ones sorted by their two bytes read as one number.
  const KxCharCodeEntry* at = std::lower_bound(
      begin, end, code, [](const KxCharCodeEntry& e, u32 c) { return (u32(e.sjisFirst) << 8 | e.sjisByte) < c; });
  return at != end && at->sjisFirst == first && at->sjisByte == second ? at : nullptr;
}

// The usable length: up to the given length or the first NUL.
s32 lengthOf(const char* text, s32 length) {
  if (!text) return 0;
  // A negative length means the text is NUL-terminated; otherwise nothing past the given length is
  // read.
  return length < 0 ? s32(std::strlen(text)) : s32(strnlen(text, size_t(length)));
}

// Appends n bytes; false when they do not fit (the output is then terminated).
struct Output {
  char* destination;
  s32 size;
  // Does not count the terminator. Without a destination it still advances, so a conversion can
  // measure its result first.
  s32 written = 0;
  s32 result = 0;  // set when the conversion must stop

  bool put(const u8* bytes, s32 n) {
    if (destination) {
      // One byte stays reserved for the NUL, and a character is written whole or not at all.
      if (written + n > size - 1) {
        destination[written] = '\0';
        // A buffer filled to the last byte gives its size, the same value finish() gives for an
        // exact fit; a gap too small for the next character gives -1. With size 4, stopping after
        // three bytes returns 4, and stopping after two because a two-byte character comes next
        // returns -1.
        result = written == size - 1 ? size : -1;
        return false;
      }
      std::memcpy(destination + written, bytes, size_t(n));
    }
    written += n;
    return true;
  }
  s32 fail() {
    if (destination) destination[written] = '\0';
    return -1;
  }
  s32 finish() {
    if (destination) destination[written] = '\0';
    // Counts the terminator, so an empty text gives 1 and a measuring run gives the buffer size
    // needed.
    return written + 1;
  }
};

}  // namespace

const KxCharCodeEntry* getCharCodeTable() { return kTable; }

// Judges the lead byte alone; callers check the bytes after it. Continuation bytes 0x80 to 0xBF
// cannot start a character and give 0.
s32 utf8SequenceLength(u8 b) {
  if (b < 0x80) return 1;
  if (b < 0xC0) return 0;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF8) return 4;
  if (b < 0xFC) return 5;
  if (b < 0xFE) return 6;
  return 0;
}

s32 sjisCharKind(u8 b, u8 next, s32* kind) {
  // Kinds are 1 for ASCII, 2 for a single byte from 0xA1 to 0xDF and 3 for a pair; 0 means
  // invalid. 82 A0 is a pair, while 82 7F is invalid because 0x7F is no second byte.
  s32 k = 0, n = 0;
  if (b < 0x80) {
    k = 1, n = 1;
  } else if (b >= 0xA1 && b <= 0xDF) {
    k = 2, n = 1;
  } else if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) &&
             ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC))) {
    k = 3, n = 2;
  }
  if (kind) *kind = k;
  return n;
}

bool isAsciiText(const char* text, s32 length) {
  const s32 n = lengthOf(text, length);
  for (s32 i = 0; i < n; ++i)
    if (u8(text[i]) >= 0x80) return false;
  return true;
}

s32 detectCharCode(const char* text, s32 length) {
  // Null and empty texts end here as ASCII.
  if (isAsciiText(text, length)) return KX_CHARCODE_ASCII;
  const s32 n = lengthOf(text, length);
  const u8* t = reinterpret_cast<const u8*>(text);

  bool sjisValid = true;
  s32 doubles = 0;  // D: two for every double-byte character
  for (s32 i = 0; i < n;) {
    s32 kind;
    // At the end of the text 0 stands in for the next byte; it is no valid second byte, so a pair
    // cut in half makes the reading invalid.
    const s32 bytes = sjisCharKind(t[i], i + 1 < n ? t[i + 1] : 0, &kind);
    if (bytes == 0) {
      sjisValid = false;
      break;
    }
    if (bytes == 2) doubles += 2;
    i += bytes;
  }

  const bool mark = n >= 3 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF;
  bool utf8Valid = true;
  s32 walked = 0;  // F
  for (s32 i = mark ? 3 : 0; i < n;) {
    const s32 len = utf8SequenceLength(t[i]);
    if (len == 0 || i + len > n) {
      utf8Valid = false;
      break;
    }
    for (s32 k = 1; k < len; ++k)
      if (t[i + k] < 0x80 || t[i + k] > 0xBF) utf8Valid = false;
    if (!utf8Valid) break;
    i += len;
    walked += len;
  }

  // Without a mark, walked ends equal to n and doubles cannot exceed it, so text valid in both
  // readings counts as UTF-8. C2 A9 is two single-byte Shift-JIS characters or one UTF-8
  // character: doubles is 0, walked is 2, and UTF-8 is returned.
  if (utf8Valid) {
    // D counts only for a valid Shift-JIS reading: the mark's first two bytes
    // also read as one double-byte character.
    if (sjisValid && walked < doubles) return KX_CHARCODE_SJIS;
    return mark ? KX_CHARCODE_UTF8_BOM : KX_CHARCODE_UTF8;
  }
  return sjisValid ? KX_CHARCODE_SJIS : KX_CHARCODE_UNKNOWN;
}

s32 utf8ToSjis(const char* source, s32 sourceLength, char* destination, s32 destinationSize) {
  // Even an empty result needs room for its NUL. The size is not looked at when there is no
  // destination.
  if (destination && destinationSize <= 0) return -1;
  Output out{destination, destinationSize};
  const s32 n = lengthOf(source, sourceLength);
  const u8* s = reinterpret_cast<const u8*>(source);
  for (s32 i = 0; i < n;) {
    const s32 len = utf8SequenceLength(s[i]);
    if (len == 0 || i + len > n) return out.fail();
    const KxCharCodeEntry* e = findUtf8(s + i, len);
    // A character the table lacks stops the conversion with -1; what was converted so far stays in
    // the destination, terminated.
    if (!e) return out.fail();
    const u8 bytes[2] = {e->sjisFirst, e->sjisByte};
    // A first byte of 0 marks a single-byte code, which is held in the second field.
    const bool ok = e->sjisFirst ? out.put(bytes, 2) : out.put(bytes + 1, 1);
    if (!ok) return out.result;
    i += len;
  }
  return out.finish();
}

s32 sjisToUtf8(const char* source, s32 sourceLength, char* destination, s32 destinationSize) {
  if (destination && destinationSize <= 0) return -1;
  Output out{destination, destinationSize};
  const s32 n = lengthOf(source, sourceLength);
  const u8* s = reinterpret_cast<const u8*>(source);
  for (s32 i = 0; i < n;) {
    s32 kind;
    const s32 bytes = sjisCharKind(s[i], i + 1 < n ? s[i + 1] : 0, &kind);
    if (bytes == 0) return out.fail();
    bool ok = true;
    if (kind == 1) {
      ok = out.put(s + i, 1);
    } else if (kind == 2) {
      // The code itself gives the index: 0xB1 is entry 176. No search is needed.
      const KxCharCodeEntry& e = kTable[s[i] - 1];
      ok = out.put(e.utf8, e.utf8Length);
    } else if (const KxCharCodeEntry* e = findSjis(s[i], s[i + 1])) {
      ok = out.put(e->utf8, e->utf8Length);
    }  // a valid pair without a character is skipped
    if (!ok) return out.result;
    i += bytes;
  }
  return out.finish();
}

void cCharCodeScanner::setCharCode(const char* text) {
  mKind = detectCharCode(text, -1);
  mLead = mLast = 0;
  mSequenceLength = mRemaining = 0;
}

void cCharCodeScanner::feed(const char* text, u32 position) {
  const u8 b = u8(text[position]);
  // Between characters a byte may open a new one; inside a character it is taken as a continuation
  // without checking its value.
  if (mRemaining == 0) {
    if (mKind == KX_CHARCODE_UTF8_BOM || mKind == KX_CHARCODE_UTF8) {
      const s32 n = utf8SequenceLength(b);
      if (n > 1) {
        mLead = b;
        mSequenceLength = mRemaining = n;
      }
    } else if (mKind == KX_CHARCODE_SJIS && ((b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
      mLead = b;
      // The count includes the lead byte, which the common decrement below takes off at once. For
      // E3 81 82 in UTF-8, mRemaining is 2, 1 and 0 after the three calls.
      mSequenceLength = mRemaining = 2;
    }
  }
  mLast = b;
  if (mRemaining > 0 && --mRemaining == 0) {
    mLead = 0;
    mSequenceLength = 0;
  }
}

bool cCharCodeScanner::isLeadByte() const {
  // Speaks of the byte fed last. One byte of the sequence must have been consumed: after E3 the
  // length 3 equals 2 + 1, after 81 it no longer matches. Single-byte characters leave the length
  // at 0 and give false.
  return (mKind == KX_CHARCODE_SJIS || mKind == KX_CHARCODE_UTF8_BOM || mKind == KX_CHARCODE_UTF8) &&
         mSequenceLength != 0 && mSequenceLength == mRemaining + 1 && mLast == mLead;
}
