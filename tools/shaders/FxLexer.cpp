/*
 * Turns shader text into one flat list of tokens that ends in an END token. readFile() and
 * readText() clear the old lists and start lex(), which scans a text from left to right; at an
 * #include it calls include(), which reads that file and runs lex() on it one level deeper. The
 * levels append to the same mTokens and mFiles, so an included file's tokens land where the
 * include stood. A failure returns false through all levels, and END is added only after the
 * outermost scan succeeds.
 */
#include "tools/shaders/FxLexer.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace kxtools {

namespace {

constexpr u32 INCLUDE_DEPTH_MAX = 16;

std::string directoryOf(const std::string& path) {
  // The slash stays on the result so that a file name can be appended directly: "fx/a.fx" gives
  // "fx/", and a bare "a.fx" gives an empty directory.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readAll(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// The cast is needed because isalpha and isalnum are undefined for negative values, which a plain
// char can hold for bytes above 127.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Two-character punctuation first, so that "<=" is not read as "<" and "=".
const char* const kPunct2[] = {"==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=", "*=", "/="};
const char kPunct1[] = "{}()[];,.:?=+-*/<>!";

}  // namespace

std::string FxLexer::where(const FxToken& t) const {
  const std::string file = t.file < mFiles.size() ? mFiles[t.file] : "?";
  return file + ":" + std::to_string(t.line);
}

bool FxLexer::readFile(const std::string& path, std::string* error) {
  mTokens.clear();
  mFiles.clear();
  if (!include(path, 0, error)) return false;
  // END borrows the last token's file and line, so a message about the text ending points at its
  // last token. The parser relies on END being there to stop.
  mTokens.push_back(FxToken{FxToken::END, "", mTokens.empty() ? 0 : mTokens.back().file,
                            mTokens.empty() ? 0 : mTokens.back().line});
  return true;
}

bool FxLexer::readText(const std::string& name, const std::string& text, const std::string& directory,
                       std::string* error) {
  mTokens.clear();
  mFiles.clear();
  if (!lex(name, text, directory, 0, error)) return false;
  mTokens.push_back(FxToken{FxToken::END, "", 0, mTokens.empty() ? 0 : mTokens.back().line});
  return true;
}

bool FxLexer::include(const std::string& path, u32 depth, std::string* error) {
  std::string text;
  if (!readAll(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  return lex(path, text, directoryOf(path), depth, error);
}

bool FxLexer::lex(const std::string& name, const std::string& text, const std::string& directory, u32 depth,
                  std::string* error) {
  // The index is fixed before scanning because nested includes append to mFiles; tokens read after
  // an #include still belong to this entry.
  const u32 file = u32(mFiles.size());
  mFiles.push_back(name);
  u32 line = 1;
  auto fail = [&](const std::string& message) {
    *error = name + ":" + std::to_string(line) + ": " + message;
    return false;
  };
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return fail("a comment is not closed");
      // Line breaks inside the comment must be counted, or later tokens would report lines that
      // are too small.
      for (size_t k = i; k < end; ++k) line += text[k] == '\n';
      i = end + 2;
      continue;
    }
    if (c == '#') {
      // Only #include "file", on a line of its own.
      size_t k = i + 1;
      while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
      size_t e = k;
      while (e < n && isNamePart(text[e])) ++e;
      if (text.compare(k, e - k, "include") != 0) return fail("only #include is known");
      while (e < n && (text[e] == ' ' || text[e] == '\t')) ++e;
      if (e >= n || text[e] != '"') return fail("#include wants a file name in double quotes");
      const size_t close = text.find('"', e + 1);
      if (close == std::string::npos || text.find('\n', e) < close) return fail("#include's file name is not closed");
      // The outermost text is depth 0 and a text at depth 15 may not include another, so at most
      // 16 are open at once. This also ends a file that includes itself.
      if (depth + 1 >= INCLUDE_DEPTH_MAX) return fail("includes nest too deep");
      const std::string target = directory + text.substr(e + 1, close - e - 1);
      // The inner message already names its own place; this line's place is put before it, giving
      // a chain such as "a.fx:3: b.fx:7: ...".
      if (!include(target, depth + 1, error)) {
        *error = name + ":" + std::to_string(line) + ": " + *error;
        return false;
      }
      i = close + 1;
      continue;
    }
    FxToken t;
    t.file = file;
    t.line = line;
    if (isNameStart(c)) {
      size_t e = i;
      while (e < n && isNamePart(text[e])) ++e;
      t.kind = FxToken::NAME;
      t.text = text.substr(i, e - i);
      i = e;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      size_t e = i;
      bool real = false;
      while (e < n && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      if (e < n && text[e] == '.') {
        real = true;
        ++e;
        while (e < n && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      }
      if (e < n && (text[e] == 'e' || text[e] == 'E')) {
        size_t k = e + 1;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        // An exponent is taken only when a digit follows. In "2e+" the scan stays before the 'e',
        // and the check below then rejects the number.
        if (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) {
          real = true;
          e = k;
          while (e < n && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
        }
      }
      // HLSL's float suffix is allowed and means nothing more.
      if (e < n && (text[e] == 'f' || text[e] == 'F')) {
        real = true;
        ++e;
      }
      // Catches forms such as "3x" and "1.xxx", which would otherwise split into a number and a
      // name.
      if (e < n && isNamePart(text[e])) return fail("a number runs into a name");
      t.kind = real ? FxToken::FLOAT : FxToken::INT;
      t.text = text.substr(i, e - i);
      i = e;
    } else if (c == '"') {
      const size_t close = text.find('"', i + 1);
      if (close == std::string::npos || text.find('\n', i) < close) return fail("a string is not closed");
      t.kind = FxToken::STRING;
      t.text = text.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      t.kind = FxToken::PUNCT;
      for (const char* p : kPunct2)
        if (text.compare(i, 2, p) == 0) t.text = p;
      if (t.text.empty()) {
        bool known = false;
        for (const char* p = kPunct1; *p; ++p) known |= *p == c;
        if (!known) return fail(std::string("the character '") + c + "' is not part of the language");
        t.text = std::string(1, c);
      }
      i += t.text.size();
    }
    mTokens.push_back(std::move(t));
  }
  return true;
}

}  // namespace kxtools
