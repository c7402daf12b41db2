// Reads any bytes as an XFS object file into an owner of the collision
// library's array and list, then uses what it read: grows the array
// through its element class, reads its slots in and out of range, and
// deletes the list with whatever chain the file made.
#include <string>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxCollisionUtil.h"
#include "fuzz/KxSerialFuzzObjects.h"

namespace {

using namespace KxCollisionUtil;

class FuzzUtilOwner : public KxObject {
  KX_DECLARE_DTI(FuzzUtilOwner)
 public:
  FuzzUtilOwner() {
    mArray.setAutoCreate(true);
    mArray.setElementBase(&FuzzLeaf::DTI);
  }
  ~FuzzUtilOwner() override {
    // The fuzz objects are freed by their own record.
    mArray.setAutoDelete(false);
  }
  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_CLASS>("ElementClass", this, &mArray.getElementDTI());
    list->addField<KX_PROP_CLASS>("mArray", this, &mArray);
    list->addField<KX_PROP_CLASS>("mList", this, &mList);
  }
  KxArrayEx mArray;
  KxList mList;
};

KX_DEFINE_DTI(FuzzUtilOwner, KxObject, 0);

std::string saveXfs(KxObject* root) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer s;
  if (!s.saveXfs(&out, 1, root, 0, nullptr)) return {};
  return std::string(static_cast<char*>(out.getBuffer()), out.getPosition());
}

KxObject* loadXfs(const std::string& bytes, KxObject* root) {
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  KxSerializer s;
  return s.loadXfs(&in, 1, root);
}

void use(FuzzUtilOwner* owner) {
  KxArrayEx& a = owner->mArray;
  const u32 n = a.length();
  volatile u32 sink = 0;
  sink = sink + u32(std::string(a.getArrayDtiName()).size());
  for (u32 i = 0; i < n + 4 && i < 4096; ++i) sink = sink + (a.getElement(i) != nullptr);
  a.setElement(nullptr, n + 1);
  if (n < 4096) a.resize(n + 3);
  a.resize(n / 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzSetup();
  // A first input: an element class, elements, and lists with objects.
  fuzzWriteSeed(*argc, *argv, "seed.xfs", [] {
    auto* owner = new FuzzUtilOwner;
    owner->mArray.getElementDTI().setTargetDTI(&FuzzLeaf::DTI);
    owner->mArray.resize(3);
    owner->mList.mFlgAutoDelete = true;
    KxListElement* last = nullptr;
    for (u32 i = 0; i < 4; ++i) {
      auto* e = new KxListElement;
      e->mpObject = new FuzzLeaf;
      e->mpBack = last;
      (last ? last->mpNext : owner->mList.mpRoot) = e;
      last = e;
    }
    owner->mList.mpTail = last;
    last->mpObject = new KxList;  // a list held as an object
    static_cast<KxList*>(last->mpObject)->mpRoot = new KxListElement;
    static_cast<KxList*>(last->mpObject)->mFlgAutoDelete = true;
    static_cast<KxList*>(last->mpObject)->mpRoot->mpObject = new FuzzNode;
    const std::string bytes = saveXfs(owner);
    delete owner;
    fuzzFreeAll();
    return bytes;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto* owner = new FuzzUtilOwner;
  if (loadXfs(bytes, owner) == owner) use(owner);
  delete owner;
  fuzzFreeAll();
  return 0;
}
