/*
 * Registers the namespace's class records, publishes fields through property lists and carries out
 * the ownership rules of arrays, name blocks and link chains. A property write can reach real
 * work: setting an array's length runs resize, which may delete or create elements. Chains are
 * torn down by one shared walk that both the link and the list destructor start. That walk
 * detaches every pointer it follows before deleting anything, so the destructors it triggers find
 * nothing left to free and do not start it again.
 */
#include "engine/geometry/KxCollisionUtil.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/core/KxPropertyList.h"

namespace KxCollisionUtil {

// Records in registration order; this file defines them all so that the
// order holds whatever order the start-up initialisers run in.
KX_DEFINE_DTI_NAMED(KxDtiObject, "KxCollisionUtil::KxDtiObject", KxObject, 0);
// The leading :: is needed: inside this namespace the plain name means the derived class
// registered next, not the engine's base class.
KX_DEFINE_DTI_NAMED(KxDtiSelecterIntermediate, "KxCollisionUtil::KxDtiSelecterIntermediate", ::KxDtiSelecter, 0);
KX_DEFINE_DTI_NAMED(KxDtiSelecter, "KxCollisionUtil::KxDtiSelecter", KxDtiSelecterIntermediate, 0);
KxDTI KxArrayElement::DTI("KxCollisionUtil::KxArrayElement", &KxObject::DTI, sizeof(KxArrayElement), 0,
                          KX_DTI_ABSTRACT, 0, nullptr);
KX_DEFINE_DTI_NAMED(KxArrayEx, "KxCollisionUtil::KxArrayEx", KxArray, 0);
KX_DEFINE_DTI_NAMED(KxDataBuffer, "KxCollisionUtil::KxDataBuffer", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFuncBase, "KxCollisionUtil::KxFuncBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFunc, "KxCollisionUtil::KxFunc", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFunc32, "KxCollisionUtil::KxFunc32", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFunc32X2, "KxCollisionUtil::KxFunc32X2", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFuncPtr, "KxCollisionUtil::KxFuncPtr", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxFuncPtr32, "KxCollisionUtil::KxFuncPtr32", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxListElement, "KxCollisionUtil::KxListElement", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxList, "KxCollisionUtil::KxList", KxObject, 0);
KX_DEFINE_DTI_NAMED(KxTreeDTI, "KxCollisionUtil::KxTreeDTI", KxTree, 0);

// ---- KxDtiObject ----

void KxDtiObject::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_STRING>("DtiName", this, &KxDtiObject::getDtiName, &KxDtiObject::setDtiName,
                                    KX_PROP_NO_TABLE | KX_PROP_CONFIG | KX_PROP_CONFIG_ALSO);
  list->addAccessor<KX_PROP_U32>("DtiID", this, &KxDtiObject::getDtiId, &KxDtiObject::setDtiId,
                                 KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
}

// ---- KxArrayEx ----

KxArrayEx::KxArrayEx() { mElementDTI.setBaseDTI(&KxArrayElement::DTI); }

void KxArrayEx::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("mAutoDelete", this, &KxArray::isAutoDelete, &KxArray::setAutoDelete);
  // Setting this goes through KxArrayEx::resize rather than the base version, so ownership and
  // auto-create apply to property writes as well.
  list->addAccessor<KX_PROP_U32>("mLength", this, &KxArray::length, &KxArrayEx::resize,
                                 KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  // The setter discards its value; the name always comes from element 0.
  list->addAccessor<KX_PROP_STRING>("ArrayDTI", this, &KxArrayEx::getArrayDtiName, &KxArrayEx::setDummyString,
                                    KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  KxProperty* elements = list->addArrayAccessor<KX_PROP_CLASSREF>(
      "mpArray", this, &KxArrayEx::getElement, &KxArray::length, &KxArrayEx::setElement, &KxArrayEx::resize);
  // A class id of 0 means no element class was chosen, which is passed on as null.
  if (elements) elements->setElementClass(mElementClassId ? KxDTI::findById(mElementClassId) : nullptr);
}

// Only one of the two blocks can run, since both compare the old length n with count. Without
// ownership or auto-create the base resize does all the work, and dropped elements are not
// deleted.
void KxArrayEx::resize(u32 count) {
  const u32 n = mLength;
  if (n > count && mAutoDelete) {
    // An element's destructor may shorten the array: the length is read afresh.
    for (u32 i = n; i-- > count;) {
      // Shrinking from 5 to 2 visits 4, 3, 2. If deleting element 4 cuts the length to 3, index 3
      // is skipped because its slot is no longer part of the array.
      if (i >= mLength) continue;
      KxObject* element = mpArray[i];
      // The slot is emptied first, so a destructor that looks through the array does not find the
      // element being destroyed.
      mpArray[i] = nullptr;
      delete element;
    }
  }
  if (n < count && mAutoCreate) {
    const KxDTI* record = mElementDTI.getTargetDTI();
    if (record && mElementDTI.accepts(record)) {
      for (u32 i = n; i < count; ++i) {
        KxObject* element = record->newInstance();
        // Returning here skips the base resize, so the length stays at the number of elements
        // really made instead of count.
        if (!element) return;
        if (!push(element)) {
          // The array did not take the element, so it still belongs to this function.
          delete element;
          return;
        }
      }
    }
  }
  KxArray::resize(count);
}

const char* KxArrayEx::getArrayDtiName() const {
  if (mLength == 0 || !mpArray[0]) return "";
  const char* name = mpArray[0]->getDTI()->getName();
  return name ? name : "";
}

// ---- KxDataBuffer ----

KxDataBuffer::~KxDataBuffer() {
  // The block goes back under the same class record it must have been allocated with; mSize plays
  // no part.
  if (mpBuffer) kxClassBlockFree(KxDataBuffer::DTI, mpBuffer);
  mpBuffer = nullptr;
}

// ---- KxFuncBase ----

KxFuncBase::~KxFuncBase() { setName(nullptr); }

void KxFuncBase::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_STRING>("name", this, &KxFuncBase::getName,
                                    static_cast<void (KxFuncBase::*)(const KxString&)>(&KxFuncBase::setName));
  list->addField<KX_PROP_CLASSREF>("mpOwner", this, &mpOwner, KX_PROP_REFERENCE);
}

void KxFuncBase::setName(const char* text) {
  if (mpName) kxClassBlockFree(KxFuncBase::DTI, mpName);
  mpName = nullptr;
  const size_t length = text ? std::strlen(text) : 0;
  if (length == 0) return;
  // One extra byte holds the terminator, so "abc" takes 4. If the allocation fails the object is
  // simply unnamed.
  mpName = static_cast<char*>(kxClassBlockAlloc(KxFuncBase::DTI, length + 1));
  if (mpName) std::memcpy(mpName, text, length + 1);
}

// ---- KxListElement and KxList ----

namespace {

// Frees what `head` owns: every link and list reached through owning links
// and the objects of owning links, each once, without recursion. A chain
// read from a file may be long, loop back, share objects or hold a link or a
// list as an object. `destroying` is the object whose destructor runs now.
void freeChain(KxListElement* head, bool freeHead, const KxObject* destroying) {
  // Serves as both work queue and delete list. It grows during the walk, which is why the loop
  // uses an index: push_back may invalidate iterators.
  std::vector<KxListElement*> links{head};
  std::vector<KxList*> lists;
  std::vector<KxObject*> objects;
  // Holds everything already queued or under destruction. For links A -> B -> A sharing object X,
  // the queue ends as A, B and objects as X alone, so each is deleted once.
  std::unordered_set<const KxObject*> met{head};
  if (destroying) met.insert(destroying);
  auto reach = [&](KxObject* o) {
    if (!o || !met.insert(o).second) return;
    if (auto* link = kxCast<KxListElement>(o)) {
      links.push_back(link);
    } else if (auto* list = kxCast<KxList>(o)) {
      lists.push_back(list);
      if (list->mFlgAutoDelete) {
        KxListElement* root = list->mpRoot;
        // The walk takes over the root, so the list's own destructor later finds null and frees no
        // chain. A list that does not own its links keeps its root, and those links are left
        // alone.
        list->mpRoot = nullptr;
        if (root && met.insert(root).second) links.push_back(root);
      }
    } else {
      objects.push_back(o);
    }
  };
  for (size_t i = 0; i < links.size(); ++i) {
    KxListElement* e = links[i];
    // The link itself is still deleted below if it was reached; only its object and successor are
    // spared.
    if (!e->mFlgAutoDelete) continue;  // a link that owns nothing ends its chain
    KxObject* object = e->mpObject;
    KxListElement* next = e->mpNext;
    // Both pointers must be null before the deletes below, or each link's destructor would start a
    // walk of its own over the same objects.
    e->mpObject = nullptr;
    e->mpNext = nullptr;
    reach(object);
    reach(next);
  }
  // Deleting starts only once the whole walk is done, because the walk reads links and lists that
  // these loops destroy.
  for (KxObject* o : objects) delete o;
  for (KxList* l : lists) delete l;
  // Index 0 is the head. It is skipped when its own destructor made the call, as deleting it again
  // would destroy it twice.
  for (size_t i = freeHead ? 0 : 1; i < links.size(); ++i) delete links[i];
}

}  // namespace

KxListElement::~KxListElement() {
  if (mFlgAutoDelete && (mpObject || mpNext)) freeChain(this, false, this);
}

void KxListElement::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpObject", this, &mpObject);
  list->addField<KX_PROP_BOOL>("mFlgAutoDelete", this, &mFlgAutoDelete);
  list->addField<KX_PROP_CLASSREF>("mpNext", this, &mpNext);
  list->addField<KX_PROP_CLASSREF>("mpBack", this, &mpBack, KX_PROP_REFERENCE);
}

// Passing this as the object being destroyed keeps a chain that holds its own list from deleting
// it a second time. mpTail is never freed separately; it goes only if reached from the root.
KxList::~KxList() {
  KxListElement* root = mpRoot;
  mpRoot = nullptr;
  if (mFlgAutoDelete && root) freeChain(root, true, this);
}

void KxList::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpRoot", this, &mpRoot);
  list->addField<KX_PROP_CLASSREF>("mpTail", this, &mpTail, KX_PROP_REFERENCE);
  list->addField<KX_PROP_BOOL>("mFlgAutoDelete", this, &mFlgAutoDelete);
}

}  // namespace KxCollisionUtil
