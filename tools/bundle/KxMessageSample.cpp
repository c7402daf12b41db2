/*
 * Turns a readable message list into the game's message files. The parser starts a file at each
 * "file" line and adds the messages after it, with their escapes resolved; build() then passes
 * them in order to the builder, and the bytes go to the bundle under the file's path.
 */
#include "tools/bundle/KxMessageSample.h"

#include <cstdio>
#include <sstream>

#include "engine/gui/rGUIMessage.h"
#include "tools/builders/KxGmdBuilder.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// The text after the first word and the blanks behind it.
std::string restOfLine(const std::string& line, size_t wordEnd) {
  // Blanks inside the text stay and those around it go: for "hello   Good day  " with wordEnd 5,
  // start is 8 and end is 15, which gives the 8 characters "Good day".
  const size_t start = line.find_first_not_of(" \t", wordEnd);
  if (start == std::string::npos) return {};
  const size_t end = line.find_last_not_of(" \t\r");
  return line.substr(start, end - start + 1);
}

// On false, out holds the part done so far and should not be used.
bool unescape(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      *out += in[i];
      continue;
    }
    // Steps onto the character after the backslash, so the second of a pair cannot start a new
    // escape. A backslash at the very end has no partner and fails.
    if (++i == in.size()) return false;
    if (in[i] == 'n')
      *out += '\n';
    else if (in[i] == '\\')
      *out += '\\';
    else
      return false;
  }
  return true;
}

}  // namespace

std::string KxMessageSample::build() const {
  KxGmdBuilder b;
  b.setName(name);
  for (const Message& m : messages) {
    // A message without a label goes through the builder's one-argument form, not in under an
    // empty label.
    if (m.label.empty())
      b.add(m.text);
    else
      b.add(m.label, m.text);
  }
  return b.build();
}

bool kxParseMessageList(const std::string& text, std::vector<KxMessageSample>* out, std::string* error) {
  // A text may hold '#': only a line that starts with one is a comment.
  KxSourceLine src(text, KxSourceLine::HASH_WORD, error);
  while (src.next()) {
    const std::string& word = src.word();
    std::istringstream& in = src.in();
    if (word == "file") {
      KxMessageSample file;
      std::string extra;
      if (!(in >> file.path >> file.name) || (in >> extra)) return src.fail("a file line is \"file <path> <name>\"");
      out->push_back(std::move(file));
      continue;
    }
    if (out->empty()) return src.fail("a message before the first \"file\" line");
    KxMessageSample::Message m;
    // "-" leaves the label empty, which build() takes as no label.
    if (word != "-") m.label = word;
    const std::string& line = src.text();
    // The word is the first on the line, so find() meets it there even if the text repeats it.
    const size_t wordEnd = line.find(word) + word.size();
    if (!unescape(restOfLine(line, wordEnd), &m.text)) return src.fail("a text's '\\' is \"\\n\" or \"\\\\\"");
    out->back().messages.push_back(std::move(m));
  }
  return true;
}

bool writeSampleMessages(KxBundle& bundle) {
  std::vector<KxMessageSample> files;
  if (!bundle.parseSource("messages.txt", [&](const std::string& text, std::string* error) {
        return kxParseMessageList(text, &files, error);
      }))
    return false;
  for (const KxMessageSample& f : files) {
    const std::string bytes = f.build();
    // Empty bytes mean that the builder failed, so nothing is written for this file and the run
    // stops.
    if (bytes.empty()) {
      std::fprintf(stderr, "kx_bundle: the message file %s could not be written\n", f.path.c_str());
      return false;
    }
    if (!bundle.writeResource(&rGUIMessage::DTI, f.path.c_str(), bytes)) return false;
  }
  return true;
}
