// The condition tree file read from any bytes, built and every tree evaluated
// against a fixed user object registered with the AI system.
#include "engine/ai/cAIConditionTree.h"
#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"

namespace {

// The fields the sample's trees and the seeds read.
class cFuzzFields : public cAIObject {
  KX_DECLARE_DTI(cFuzzFields)
 public:
  void registerProperties(KxPropertyList* list) override {
    cAIObject::registerProperties(list);
    list->addField<KX_PROP_BOOL>("mPause", this, &mPause);
    list->addField<KX_PROP_F32>("mFps", this, &mFps);
    list->addField<KX_PROP_U32>("mFrameTimer", this, &mFrameTimer);
    list->addArray<KX_PROP_S32>("mSlots", this, &mSlots[0], 4);
    list->addField<KX_PROP_STRING>("mName", this, &mName);
  }
  bool mPause = true;
  f32 mFps = 60.0f;
  u32 mFrameTimer = 7;
  s32 mSlots[4] = {1, 2, 3, 4};
  KxString mName = "fuzz";
};
KX_DEFINE_DTI(cFuzzFields, cAIObject, 0);

sAI* system() {
  static sAI* ai = [] {
    auto* s = new sAI;
    static cFuzzFields fields;
    auto* up = kxCast<cAISvUserProcess>(s->findService(&cAISvUserProcess::DTI, nullptr));
    up->addUserObject(&sMain::DTI, &fields);  // the name the sample's trees give
    return s;
  }();
  return ai;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  system();
  if (size > (1u << 20)) return 0;
  rAIConditionTree resource;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (!resource.load(&in)) return 0;
  cAIConditionTree tree;
  if (!tree.build(&resource)) return 0;
  for (u32 i = 0; i < tree.getTreeNum(); ++i) {
    tree.evaluateTree(tree.getTree(i));
    tree.isTrue();
  }
  rAIConditionTree copy;
  copy.copy(&resource);
  return 0;
}
