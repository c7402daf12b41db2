// The sample condition trees: the readable source in the engine's XML object
// form, read into the resource and written with its own binary writer.
#include "tools/bundle/KxConditionTreeSample.h"

#include <cstdio>

#include "engine/ai/rAIConditionTree.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tools/bundle/KxBundle.h"

// The text goes into the tree resource through a stream over a writable copy, because the stream
// is given the buffer itself, and the resource's own writer then makes the bytes. An empty result
// is the failure sign, and `error` may be null.
std::string kxConditionTreeFile(const std::string& xml, std::string* error) {
  rAIConditionTree trees;
  std::string copy = xml;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // The tree checks run only on a resource that has loaded, and a set with no trees is refused
  // with the same message as one that does not load.
  if (!serializer.loadXml(&in, "rAIConditionTree", &trees, KxSerializer::MODE_NORMAL, 1) ||
      !trees.isWellFormed() || trees.getTreeNum() == 0) {
    if (error) *error = "is not a sound set of condition trees";
    return {};
  }
  KxMemoryStream out;
  if (!trees.save(&out)) {
    if (error) *error = "could not be written as a condition tree file";
    return {};
  }
  // The write position gives the length, so zero bytes inside the binary survive.
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

bool writeSampleConditionTrees(KxBundle& bundle) {
  std::string text, error;
  if (!bundle.readSource("ai/conditions.xml", &text)) return false;
  const std::string bytes = kxConditionTreeFile(text, &error);
  if (bytes.empty()) {
    std::fprintf(stderr, "kx_bundle: %s/ai/conditions.xml %s\n", bundle.getDataFolder().c_str(), error.c_str());
    return false;
  }
  return bundle.writeResource(&rAIConditionTree::DTI, "ai\\sample\\conditions", bytes);
}
