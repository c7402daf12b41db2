/*
 * Copies and clones objects by walking their registered property lists side by side. The two
 * public entry points each start an empty map from source object to copy and hand it down through
 * the mutually recursive cloneWith, copyInto, copyEntry and copyArray, so shared objects and
 * cycles are resolved within one call only. Arrays with auto-delete on are copied deeply, others
 * by pointer. The array helpers near the end do the slot work and can be used alone.
 */
#include "engine/collision/nCollisionObject.h"

#include <cstring>
#include <unordered_map>

#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/cResource.h"

namespace nCollision {

namespace {

// What one copy has met: each source object and the object it became.
using CopyMap = std::unordered_map<const KxObject*, KxObject*>;

KxObject* copyInto(KxObject* s, KxObject* t, bool arrayMode, u16 skip, CopyMap& met);

KxObject* cloneWith(KxObject* s, CopyMap& met) {
  if (!s) return nullptr;
  if (const auto it = met.find(s); it != met.end()) return it->second;
  // A class that makes no instance ends here with null, and nothing is entered in the map for it.
  KxObject* t = s->getDTI()->newInstance();
  if (!t) return nullptr;
  copyInto(s, t, false, 0, met);
  return t;
}

// A class or class-reference value: the copy already made, a copy into the
// target's own object of the same class, or a clone.
KxObject* deepValue(KxObject* s, KxObject* current, CopyMap& met) {
  if (!s) return nullptr;
  if (const auto it = met.find(s); it != met.end()) return it->second;
  // The target's object is reused only on an exact class match. When current is s itself, both
  // sides share the source object, so a separate clone is made instead.
  if (current && current != s && current->getDTI() == s->getDTI()) {
    copyInto(s, current, false, 0, met);
    return current;
  }
  return cloneWith(s, met);
}

bool isResourceEntry(const KxProperty* p) {
  if (p->getType() < 128) return false;
  const KxCustomPropertyHandler* h = KxProperty::getCustomHandler(p->getType());
  // Only eight characters are compared, so a handler name that merely starts with "resource"
  // matches too.
  return h && std::strncmp(h->getTypeName(), "resource", 8) == 0;
}

void copyResource(KxProperty* pt, const KxProperty* ps) {
  if (ps->isAccessor()) {
    cResource* r = ps->isArray() ? ps->callGetter<cResource*, u32>(ps->getIndex()) : ps->callGetter<cResource*>();
    // The setter keeps what it needs.
    if (pt->isArray()) pt->callSetter<cResource*, u32>(r, pt->getIndex());
    else pt->callSetter<cResource*>(r);
    return;
  }
  auto* from = static_cast<cResource**>(ps->getElementAddress());
  auto* to = static_cast<cResource**>(pt->getElementAddress());
  if (!from || !to || *from == *to) return;
  cResource* r = *from;
  // The new resource is counted before the old one is released. A target entry flagged as a
  // reference holds no count, so neither call is made for it.
  if (r && !(pt->getFlags() & KX_PROP_REFERENCE)) r->addRef();
  if (*to && !(pt->getFlags() & KX_PROP_REFERENCE)) (*to)->release();
  *to = r;
}

void copyEntry(KxProperty* pt, const KxProperty* ps, CopyMap& met) {
  const u16 type = ps->getType();
  if (isResourceEntry(ps)) {
    copyResource(pt, ps);
    return;
  }
  if (type == KX_PROP_CLASS || type == KX_PROP_CLASSREF) {
    KxObject* s = ps->getClass();
    // A reference entry takes the source's pointer as it is; without this test the object behind
    // it would be copied too.
    if (ps->getFlags() & KX_PROP_REFERENCE) {
      pt->setClass(s);
      return;
    }
    KxObject* current = pt->getClass();
    // An embedded object is copied in place; it cannot be re-pointed.
    if (type == KX_PROP_CLASS && !ps->isAccessor() && current) {
      if (s && current != s) copyInto(s, current, false, 0, met);
      return;
    }
    KxObject* v = deepValue(s, current, met);
    // v is null for a null source or a class without instances, and the target is then set to
    // null. An unchanged pointer means the copy went into the object already there.
    if (v != current) pt->setClass(v);
    return;
  }
  KxProperty::copyValue(pt, ps);
}

void copyArray(KxArray* sa, KxArray* ta, CopyMap& met) {
  if (!sa->isAutoDelete()) {
    assignArray(ta, sa);
    return;
  }
  ta->setAutoDelete(true);
  const u32 n = sa->length();
  for (u32 i = 0; i < n; ++i) {
    KxObject* se = sa->get(i);
    if (!se) continue;
    KxObject* te = ta->get(i);
    if (const auto it = met.find(se); it != met.end()) {
      insertArrayElement(ta, it->second, i);
    } else if (te && te->getDTI() == se->getDTI()) {
      copyInto(se, te, false, 0, met);
    } else if (KxObject* c = cloneWith(se, met)) {
      insertArrayElement(ta, c, i);
    }
  }
  // Inserting at an occupied slot pushes old elements up, so the target can end longer than the
  // source. With source [A, B] and target [X, Y] of other classes the loop leaves [A', B', X, Y],
  // and this cuts it to two.
  ta->resize(n);
}

KxObject* copyInto(KxObject* s, KxObject* t, bool arrayMode, u16 skip, CopyMap& met) {
  if (!s || !t) return nullptr;
  if (s->getDTI()->getId() != t->getDTI()->getId()) return nullptr;
  // Entered before any property is read, so a child pointing back at s finds t instead of
  // recursing without end.
  met.emplace(s, t);
  const bool exactArray = s->getDTI() == &KxArray::DTI;
  const bool anyArray = s->getDTI()->isKindOf(&KxArray::DTI);
  const bool arrayPart = arrayMode ? exactArray : anyArray;
  if (arrayPart) {
    copyArray(static_cast<KxArray*>(s), static_cast<KxArray*>(t), met);
    if (exactArray) return t;
  }
  KxPropertyList ls, lt;
  s->registerProperties(&ls);
  t->registerProperties(&lt);
  // Entries are paired by position, not by name. The skip flags cover this object alone, since
  // nested copies are started with 0.
  for (KxProperty *ps = ls.getFirst(), *pt = lt.getFirst(); ps && pt; ps = ps->getNewer(), pt = pt->getNewer()) {
    if (ps->getFlags() & skip) continue;
    if (ps->getType() != pt->getType()) continue;
    if (arrayPart && (!std::strcmp(ps->getName(), "mAutoDelete") || !std::strcmp(ps->getName(), "mpArray"))) continue;
    if (!ps->isArray()) {
      copyEntry(pt, ps, met);
      continue;
    }
    const u32 count = ps->getArrayCount();
    pt->setArrayCount(count);
    // The target may not take the new count: 5 source elements into a target that stays at 3 copy
    // 3.
    const u32 n = count < pt->getArrayCount() ? count : pt->getArrayCount();
    for (u32 i = 0; i < n; ++i) {
      ps->setIndex(i);
      pt->setIndex(i);
      copyEntry(pt, ps, met);
    }
  }
  return t;
}

}  // namespace

KxObject* cloneObject(KxObject* source) {
  CopyMap met;
  return cloneWith(source, met);
}

KxObject* copyObject(KxObject* source, KxObject* target, bool arrayMode, u16 skipFlags) {
  CopyMap met;
  return copyInto(source, target, arrayMode, skipFlags, met);
}

bool insertArrayElement(KxArray* array, KxObject* element, u32 index) {
  if (!array) return false;
  const u32 n = array->length();
  if (index < n && !array->get(index)) {
    array->setElement(element, index);
    return true;
  }
  if (!array->push(nullptr)) return false;
  if (index >= n) {
    array->setElement(element, n);
    return true;
  }
  // The buffer is fetched after the push, which may have moved it. Inserting X at 1 into [A, B, C]
  // first gives [A, B, C, null]; C and B then move up from the top, and X fills slot 1.
  KxObject** data = array->data();
  for (u32 i = n; i > index; --i) data[i] = data[i - 1];
  data[index] = element;
  return true;
}

bool assignArray(KxArray* array, const KxArray* other) {
  if (!array || !other || array == other) return false;
  // The elements stay with the other array; only the buffer is ours.
  array->setAutoDelete(false);
  array->clear(true);
  // A failed reserve returns with the array already emptied and its auto-delete flag off.
  if (other->length() && !array->reserve(other->length())) return false;
  for (u32 i = 0; i < other->length(); ++i) array->push(other->get(i));
  array->setAutoDelete(other->isAutoDelete());
  return true;
}

u16 getVersion(KxObject* object) {
  if (!object) return 0;
  KxPropertyList list;
  object->registerProperties(&list);
  const KxProperty* first = list.getFirst();
  // The entry has to be the first one registered. A result of 0 can also be a stored 0.
  if (!first || first->getType() != KX_PROP_U16 || std::strcmp(first->getName(), "ver") != 0) return 0;
  return first->getU16();
}

}  // namespace nCollision
