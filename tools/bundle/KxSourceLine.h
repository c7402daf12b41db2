#pragma once
// What the bundle's readable source lists read alike: their lines, their
// numbers, and the "line N: why" a bad line is refused with.
#include <istream>
#include <sstream>
#include <string>

#include "engine/core/KxTypes.h"

// The next word as a decimal number from min to max; false for anything else
// ("-1", "12x", a number out of range, no word).
bool kxReadSourceNumber(std::istream& in, u32 min, u32 max, u32* out);
// The next word as a signed decimal number or a finite decimal fraction;
// false for anything else.
bool kxReadSourceSigned(std::istream& in, s32* out);
bool kxReadSourceFloat(std::istream& in, f32* out);
// "line N: why" into error, when there is one. Always false, so that a parser
// can return it.
bool kxSourceLineError(std::string* error, u32 line, const std::string& why);
// why alone, for a fault of the whole source (a line it lacks). Always false.
bool kxSourceError(std::string* error, const std::string& why);

// A source's lines that have words, one at a time. Every line counts toward
// the number a fault is reported with, blank and comment ones too, and a
// line's CR of a CRLF end is dropped.
class KxSourceLine {
 public:
  enum Comments {
    HASH_TO_END,  // a '#' anywhere starts a comment to the line's end
    HASH_WORD,    // only a first word starting with '#' makes a comment line, so texts may hold '#'
  };

  KxSourceLine(const std::string& text, Comments comments, std::string* error);

  // On to the next line with words; false after the last.
  bool next();
  // The line's number from 1; after the last, the number of the last line.
  u32 number() const { return mNumber; }
  const std::string& word() const { return mWord; }
  // Reads on after the first word.
  std::istringstream& in() { return mIn; }
  // The whole line, its comment cut off.
  const std::string& text() const { return mText; }
  // The line below as it stands, '#' and all, for a block of rows the
  // comment rule does not apply to. Counted even when the source ends
  // (false), so that the missing row is the line told.
  bool nextRow(std::string* row);
  // "line N: why" for the current line. Always false.
  bool fail(const std::string& why) const { return kxSourceLineError(mError, mNumber, why); }

 private:
  std::istringstream mLines;
  Comments mComments;
  std::string* mError;
  u32 mNumber = 0;
  std::string mText, mWord;
  std::istringstream mIn;
};
