#include "fuzz/KxStoryFuzzSeeds.h"

std::vector<KxStoryScript> kxSampleStoryScripts(KxStoryList* out) {
  KxStoryList list;
  std::vector<KxStoryScript> scripts;
  std::string error;
  if (!kxLoadStory(KX_DATA_FOLDER, &list, &scripts, &error)) return {};
  if (out) *out = std::move(list);
  return scripts;
}

std::vector<std::string> kxSampleStoryCommandArguments(const std::vector<KxStoryScript>& scripts) {
  std::vector<std::string> arguments;
  for (const KxStoryScript& script : scripts)
    for (const auto& [label, text] : script.labels)
      for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const size_t end = text.find('>', at);
        const size_t space = text.find(' ', at);
        if (end == std::string::npos) break;
        if (space < end) arguments.push_back(text.substr(space + 1, end - space - 1));
      }
  return arguments;
}
