#pragma once
// The story compiler: the readable story source of data/story (README.md
// there is its reference) becomes the script texts the script player reads.
// A story list names the scenes (scenario, scene, chapter, script) and the
// name tags; each script file holds labels of pages whose tags are the
// story's own words, written out as the script's command tags. A wrong
// source is refused with "file:line: why".
#include <set>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxStoryScene {
  u32 scenario = 0, scene = 0, chapter = 0;
  std::string script;
  u32 line = 0;
};

struct KxStoryList {
  std::vector<KxStoryScene> scenes;
  // Name tag n is names[n].
  std::vector<std::string> names;
  const KxStoryScene* find(u32 scenario, u32 scene) const;
};

// One compiled script: its labels in order, each a message text of pages
// ending in "<PAGE>" and a line break with the command tags in it; a line
// break inside a page is a line of the page.
struct KxStoryScript {
  std::string name;
  std::vector<std::pair<std::string, std::string>> labels;
  // The message file's bytes (the engine's writer); empty when it failed.
  std::string build() const;
  // The label's number; -1 when the script has no such label.
  s32 findLabel(const std::string& label) const;
  // The characters each page of a label types, as the script player shows
  // them: without tags and line breaks. Empty for a label out of range.
  std::vector<std::string> pageTexts(u32 label) const;
};

class KxStoryCompiler {
 public:
  // `glyphs`: the character codes the font draws; an empty set checks none.
  explicit KxStoryCompiler(std::set<u32> glyphs = {}) : mGlyphs(std::move(glyphs)) {}

  // The list file ("story.txt"); `file` names it in messages.
  bool parseList(const std::string& file, const std::string& text, KxStoryList* out, std::string* error) const;
  // One script file of the list's scene `scene`.
  bool compile(const std::string& file, const std::string& text, const KxStoryList& list, const std::string& name,
               KxStoryScript* out, std::string* error) const;

 private:
  std::set<u32> mGlyphs;
};

// The story of a data folder ("<data>/story/story.txt" and its scripts),
// read and compiled without a font check, in the list's order. False with
// "file:line: why" in error.
bool kxLoadStory(const std::string& dataFolder, KxStoryList* list, std::vector<KxStoryScript>* scripts,
                 std::string* error);
