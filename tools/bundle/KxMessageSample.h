#pragma once
// The sample bundle's message files come from a readable list
// (data/messages.txt): a "file <path> <name>" line, then one message a line,
// "<label or -> <text>", until the next "file" line. '#' starts a comment
// line; "\n" and "\\" in a text are a line break and a backslash.
#include <string>
#include <vector>

struct KxMessageSample {
  struct Message {
    std::string label;  // empty for none
    std::string text;
  };
  std::string path;  // the resource path the game requests
  std::string name;
  std::vector<Message> messages;

  // The file's bytes through the engine's writer; empty when it fails.
  std::string build() const;
};

// False, with "line N: why" in error, at the first bad line.
bool kxParseMessageList(const std::string& text, std::vector<KxMessageSample>* out, std::string* error);
