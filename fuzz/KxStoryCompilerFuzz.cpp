// Any story list and script given to the story compiler compile or fail with
// "file:line: why": no crash, no overread, no hang. A compiled script goes on
// as the bundle takes it: built into its message file, which the engine's
// message reader loads with every label found by its name, and split into
// its pages. The input is the list, a zero byte, then the script.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUIMessage.h"
#include "tools/story/KxStoryCompiler.h"

namespace {

bool namesItsPlace(const std::string& error, const std::string& file) {
  return error.rfind(file + ":", 0) == 0 && error.size() > file.size() + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string listText = input.substr(0, split);
  const std::string scriptText = split == std::string::npos ? std::string() : input.substr(split + 1);
  const KxStoryCompiler compiler;
  KxStoryList list;
  std::string error;
  if (!compiler.parseList("story.txt", listText, &list, &error)) {
    if (!namesItsPlace(error, "story.txt")) std::abort();
    return 0;
  }
  KxStoryScript script;
  error.clear();
  if (!compiler.compile("s.txt", scriptText, list, "s", &script, &error)) {
    if (!namesItsPlace(error, "s.txt")) std::abort();
    return 0;
  }
  if (script.labels.empty()) std::abort();
  for (u32 i = 0; i < script.labels.size(); ++i) (void)script.pageTexts(i);
  const std::string built = script.build();
  KxMemoryStream in(reinterpret_cast<u8*>(const_cast<char*>(built.data())), u32(built.size()), KxMemoryStream::READABLE);
  rGUIMessage m;
  if (!m.load(&in) || m.getMessageNum() != script.labels.size()) std::abort();
  for (u32 i = 0; i < script.labels.size(); ++i)
    if (m.getIndex(script.labels[i].first.c_str()) != s32(i)) std::abort();
  return 0;
}
