// The sample condition trees: the readable source in the engine's XML object
// form, read into the resource and written with its own binary writer.
#include <cstdio>

#include "engine/ai/rAIConditionTree.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tools/bundle/KxBundle.h"

bool writeSampleConditionTrees(KxBundle& bundle) {
  std::string text;
  if (!bundle.readSource("ai/conditions.xml", &text)) return false;
  rAIConditionTree trees;
  {
    KxMemoryStream in(text.data(), u32(text.size()), KxMemoryStream::READABLE);
    KxSerializer serializer(KxSerializer::OBJECT_MAX);
    if (!serializer.loadXml(&in, "rAIConditionTree", &trees, KxSerializer::MODE_NORMAL, 1) ||
        !trees.isWellFormed() || trees.getTreeNum() == 0) {
      std::fprintf(stderr, "kx_bundle: %s/ai/conditions.xml is not a sound set of condition trees\n",
                   bundle.getDataFolder().c_str());
      return false;
    }
  }
  KxMemoryStream out;
  if (!trees.save(&out)) {
    std::fprintf(stderr, "kx_bundle: the condition trees could not be written\n");
    return false;
  }
  return bundle.writeResource(&rAIConditionTree::DTI, "ai\\sample\\conditions", out.getBuffer(), out.getPosition());
}
