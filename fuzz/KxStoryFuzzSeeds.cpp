#include "fuzz/KxStoryFuzzSeeds.h"

#include <fstream>
#include <sstream>

namespace {

std::string readStory(const std::string& name) {
  std::ifstream in(std::string(KX_DATA_FOLDER) + "/story/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<KxStoryScript> kxSampleStoryScripts(KxStoryList* out) {
  const KxStoryCompiler compiler;
  KxStoryList list;
  std::string error;
  if (!compiler.parseList("story.txt", readStory("story.txt"), &list, &error)) return {};
  std::vector<KxStoryScript> scripts;
  for (const KxStoryScene& scene : list.scenes) {
    KxStoryScript script;
    if (compiler.compile(scene.script, readStory(scene.script + ".txt"), list, scene.script, &script, &error))
      scripts.push_back(std::move(script));
  }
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
