/*
 * Reads text sources line by line into words and checked values. next() moves to a line that holds
 * words and leaves a stream standing after the first one; a parser then draws its fields from that
 * stream with the kxReadSource functions, each of which takes one whole word and writes its result
 * only on success. A fault returns false, with a message if the caller gave a string for it.
 */
#include "tools/bundle/KxSourceLine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

bool kxReadSourceNumber(std::istream& in, u32 min, u32 max, u32* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 10);
  // strtoul accepts a minus sign and wraps the value, so "-1" has to be refused by its first
  // character.
  if (end == word.c_str() || *end != '\0' || word[0] == '-' || v < min || v > max) return false;
  *out = u32(v);
  return true;
}

bool kxReadSourceSigned(std::istream& in, s32* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  // strtol tells an overflow through errno and does not reset it on success, so an older ERANGE
  // has to be cleared first.
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = s32(v);
  return true;
}

bool kxReadSourceFloat(std::istream& in, f32* out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const f32 v = std::strtof(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool kxSourceLineError(std::string* error, u32 line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool kxSourceError(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

namespace {

void dropCr(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
}

}  // namespace

KxSourceLine::KxSourceLine(const std::string& text, Comments comments, std::string* error)
    : mLines(text), mComments(comments), mError(error) {}

bool KxSourceLine::next() {
  while (std::getline(mLines, mText)) {
    ++mNumber;
    dropCr(&mText);
    if (const size_t hash = mText.find('#'); mComments == HASH_TO_END && hash != std::string::npos) mText.erase(hash);
    // A fresh stream a line, so that no state of the last line's reading is left.
    mIn = std::istringstream(mText);
    if ((mIn >> mWord) && mWord[0] != '#') return true;
  }
  return false;
}

bool KxSourceLine::nextRow(std::string* row) {
  ++mNumber;
  if (!std::getline(mLines, *row)) return false;
  dropCr(row);
  return true;
}
