#pragma once
// The tokens of the shader text: names, numbers, strings and punctuation,
// each with the file and line it came from. `#include "file"` lines are
// replaced by the tokens of that file (relative to the including one), so
// the parser sees one stream.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtools {

struct FxToken {
  enum Kind : u8 { END, NAME, INT, FLOAT, STRING, PUNCT };
  Kind kind = END;
  std::string text;  // the name, the punctuation, the string's contents, the number as written
  u32 file = 0;      // index into FxLexer::files()
  u32 line = 0;

  bool is(const char* punct) const { return kind == PUNCT && text == punct; }
  bool isName(const char* name) const { return kind == NAME && text == name; }
};

class FxLexer {
 public:
  // Reads `path` and everything it includes. False with a message in
  // `error` ("file:line: ...") when a file cannot be read or a character is
  // not part of the language.
  bool readFile(const std::string& path, std::string* error);
  // The same for a text in memory; its includes are read relative to `directory`.
  bool readText(const std::string& name, const std::string& text, const std::string& directory, std::string* error);

  const std::vector<FxToken>& tokens() const { return mTokens; }
  const std::vector<std::string>& files() const { return mFiles; }
  // "file:line" of a token, for messages.
  std::string where(const FxToken& t) const;

 private:
  bool lex(const std::string& name, const std::string& text, const std::string& directory, u32 depth,
           std::string* error);
  bool include(const std::string& path, u32 depth, std::string* error);

  std::vector<FxToken> mTokens;
  std::vector<std::string> mFiles;
};

}  // namespace kxtools
