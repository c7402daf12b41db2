#pragma once
// Shift-JIS (code page 932) and UTF-8: conversion both ways through one code
// table, detection of which of the two (or plain ASCII) a text is, and a
// scanner that follows multi-byte characters byte by byte so that a writer
// never cuts one in two. A NUL always ends a text; no function reads past the
// length it is given.
#include "engine/core/KxTypes.h"

enum : s32 {
  KX_CHARCODE_UNKNOWN = 0,
  KX_CHARCODE_ASCII = 1,
  KX_CHARCODE_SJIS = 2,
  KX_CHARCODE_UTF8_BOM = 3,  // beginning with EF BB BF
  KX_CHARCODE_UTF8 = 4,
};

// One code, 16 bytes. Sorted by Shift-JIS code: the single bytes 0x01-0xFF,
// then the 7,724 double-byte codes of code page 932 outside F040-F9FC.
struct KxCharCodeEntry {
  u8 sjisFirst;  // 0 for a single byte
  u8 sjisByte;   // the second byte, or the single byte
  u16 unicode;   // 0: no character
  u8 utf8[4];
  s32 utf8Length;  // 0-3
  u32 reserved;
};
static_assert(sizeof(KxCharCodeEntry) == 16);

constexpr u32 KX_CHARCODE_TABLE_SIZE = 7979;
const KxCharCodeEntry* getCharCodeTable();

// 1 for 0x00-0x7F, 2-6 for lead bytes C0-FD, 0 for continuation bytes and FE, FF.
s32 utf8SequenceLength(u8 byte);
// The byte count of the Shift-JIS character starting here (0 when none) and
// its kind: 1 ASCII, 2 half-width katakana, 3 double-byte, 0 none.
s32 sjisCharKind(u8 byte, u8 next, s32* kind);
// A negative length means up to the NUL.
bool isAsciiText(const char* text, s32 length);
s32 detectCharCode(const char* text, s32 length);

// Convert up to the source length or a NUL. A null destination counts the
// bytes needed, with the NUL. Otherwise the result is the bytes written with
// the NUL; the destination size when it filled up before the source ended;
// -1 for a size of 0 or less, a character that cannot be converted or one
// that does not fit (the output is terminated where it stopped).
s32 utf8ToSjis(const char* source, s32 sourceLength, char* destination, s32 destinationSize);
s32 sjisToUtf8(const char* source, s32 sourceLength, char* destination, s32 destinationSize);

class cCharCodeScanner {
 public:
  cCharCodeScanner() = default;
  virtual ~cCharCodeScanner() {}

  // The kind of the whole NUL-terminated text; no character open.
  void setCharCode(const char* text);
  void setKind(s32 kind) { mKind = kind; }
  s32 getKind() const { return mKind; }
  // Takes the byte at the position.
  void feed(const char* text, u32 position);
  bool isComplete() const { return mRemaining == 0; }
  // The byte just fed began a multi-byte character.
  bool isLeadByte() const;
  s32 getRemaining() const { return mRemaining; }

 private:
  s32 mKind = KX_CHARCODE_UNKNOWN;
  u8 mLead = 0;
  u8 mLast = 0;
  s32 mSequenceLength = 0;
  s32 mRemaining = 0;
};
