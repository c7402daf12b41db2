/*
 * Builds a tree of which area lies inside which, and keeps a stack of live areas that follows one
 * path through it. request() only notes a class; update() runs the stack from the outside in and
 * then lets switchTo() replace the part of the path that differs. Areas are created outermost
 * first and ended innermost first. A new area is merely constructed by the switch, and a later
 * update() starts it once it is ready and the areas around it have started.
 */
#include "engine/framework/sArea.h"

#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sArea, cSystem, 0);
KX_DEFINE_DTI_NAMED(sArea::AreaInfo, "sArea::AreaInfo", KxObject, 0);

std::atomic<sArea*> sArea::spInstance{nullptr};

namespace {
// True when the area's class, or one of its bases, has the node class's name.
bool isSameArea(const cArea* area, const KxDTI* nodeClass) {
  const char* name = nodeClass ? nodeClass->getName() : nullptr;
  if (!name) return false;
  for (const KxDTI* c = area->getDTI(); c; c = c->getParent())
    if (c->getName() && !std::strcmp(c->getName(), name)) return true;
  return false;
}
}  // namespace

sArea::sArea() {
  mInfo[0].mName = "AreaRoot";
  mInfo[0].mpClass = &cArea::DTI;
  mNodeCount = 1;
  // Walks the class registry below cArea. The instance is published only afterwards, so an area
  // constructor run by this walk cannot find this system through get().
  for (KxDTI* c = cArea::DTI.getChild(); c; c = c->getNext()) buildTree(c);
  spInstance.store(this, std::memory_order_release);
}

sArea::~sArea() {
  // Areas end while the instance is still published, so their end() can reach the system.
  for (u32 i = AREA_MAX; i-- > 0;) endAndDelete(i);
  mAreaPt = 0;
  kxReleaseInstance(spInstance, this);
}

// ---- the tree ----

const sArea::AreaInfo* sArea::findNode(const KxDTI* area) const {
  for (u32 i = 0; i < mNodeCount; ++i)
    if (mInfo[i].mpClass == area) return &mInfo[i];
  return nullptr;
}

// A parent may be named before the walk reaches it. It then gets a node with an empty name, and
// the later visit finds that same node and fills it in.
sArea::AreaInfo* sArea::findOrAppend(const KxDTI* area) {
  if (const AreaInfo* found = findNode(area)) return const_cast<AreaInfo*>(found);
  if (mNodeCount >= NODE_MAX)
    debugReport(&gKxDebugChannel, "sArea: more than %u area classes; %s has no node.\n", NODE_MAX,
                area && area->getName() ? area->getName() : "(null)");
  AreaInfo& node = mInfo[mNodeCount++];
  node.mpClass = area;
  return &node;
}

// Depth-first over the registry's area classes; an abstract class gets no
// node, but its subclasses are still visited.
void sArea::buildTree(const KxDTI* record) {
  if (!record->isAbstract()) {
    AreaInfo* node = findOrAppend(record);
    // Name and enclosing area are virtual answers, so a temporary instance is made just to ask for
    // them. mName keeps the returned pointer, so the text must outlive the probe.
    if (cArea* probe = kxCast<cArea>(record->newInstance())) {
      node->mName = probe->getName();
      if (!node->mpParent) {
        // The parent comes from getParentArea(), not from inheritance: the walk follows base
        // classes, while the links it makes describe nesting.
        AreaInfo* parent = findOrAppend(probe->getParentArea());
        // Classes that name each other as their enclosing areas would make a circle.
        for (const AreaInfo* a = parent; a; a = a->mpParent)
          if (a == node)
            debugReport(&gKxDebugChannel, "sArea: %s lies inside itself.\n", record->getName() ? record->getName() : "");
        node->mpParent = parent;
        if (AreaInfo* last = parent->mpChild) {
          while (last->mpNext) last = last->mpNext;
          last->mpNext = node;
          node->mpPrev = last;
        } else {
          parent->mpChild = node;
        }
      }
      delete probe;
    }
  }
  for (KxDTI* c = record->getChild(); c; c = c->getNext()) buildTree(c);
}

// ---- properties and the debug menu ----

void sArea::registerProperties(KxPropertyList* list) {
  // The count is fixed at eight and setArea() accepts only the slot at mAreaPt, so elements have
  // to be set in ascending order.
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpArea", this, &sArea::getAreaObject, &sArea::getAreaNum,
                                           &sArea::setArea, &sArea::setAreaNum);
  list->addField<KX_PROP_U32>("mAreaPt", this, &mAreaPt, KX_PROP_NO_TABLE);
}

void sArea::setArea(KxObject* object, u32 index) {
  cArea* area = kxCast<cArea>(object);
  if (!area || index >= AREA_MAX || index != mAreaPt || mpArea[index]) return;
  // From here the stack owns the area and will end and delete it. A rejected object stays with the
  // caller.
  area->mAreaPt = s32(index);
  mpArea[index] = area;
  mAreaPt = index + 1;
}

void sArea::addLeaves(KxPropertyList* list, AreaInfo* node) {
  for (AreaInfo* n = node->mpChild; n; n = n->mpNext) {
    if (n->mpChild) {
      // An area that encloses others gets no menu entry of its own; only the innermost ones can be
      // picked.
      addLeaves(list, n);
      continue;
    }
    if (!n->mpClass || n->mpClass->isHidden()) continue;
    const char* name = n->mName && n->mName[0] ? n->mName : n->mpClass->getName();
    if (name) list->addEvent64(name, this, &sArea::requestRecord, reinterpret_cast<u64>(n->mpClass));
  }
}

void sArea::addDebugMenu(KxPropertyList* list) {
  list->addEvent("Reload", this, &sArea::reload);
  addLeaves(list, &mInfo[0]);
}

// ---- the stack ----

void sArea::request(const KxDTI* area) { mpPending = area; }

cArea* sArea::createArea(const KxDTI* record, u32 level) {
  KxObject* object = record ? record->newInstance() : nullptr;
  cArea* area = kxCast<cArea>(object);
  if (!area) {
    // The record may have produced an object that is not an area; it is deleted here, since nobody
    // else holds it.
    delete object;
    return nullptr;
  }
  area->mAreaPt = s32(level);
  area->mInit = false;
  return area;
}

void sArea::endAndDelete(u32 level) {
  cArea* area = mpArea[level];
  if (!area) return;
  // Runs even if start() never did, since reset() can arrive while an area is still waiting, so
  // end() must cope with that. The slot is cleared before the delete, so the area's destructor no
  // longer finds it through getArea().
  area->end();
  mpArea[level] = nullptr;
  delete area;
}

void sArea::update() {
  for (u32 level = 0; level < mAreaPt; ++level) {
    cArea* area = mpArea[level];
    if (!area) break;
    if (!area->mInit) {
      // Inner areas wait until this one is ready.
      if (!area->isReady()) break;
      area->start();
      area->mInit = true;
    }
    // A newly started area also gets its first update in the same pass.
    area->update();
  }
  // A request waits until the innermost area has started; with an empty stack it is carried out at
  // once.
  if (mpPending && (mAreaPt == 0 || (mpArea[mAreaPt - 1] && mpArea[mAreaPt - 1]->mInit))) {
    const KxDTI* pending = mpPending;
    mpPending = nullptr;  // a request made while switching waits for the next update
    switchTo(pending);
  }
}

void sArea::switchTo(const KxDTI* area) {
  const AreaInfo* target = findOrAppend(area);
  // The chain from the level below the root down to the target.
  const AreaInfo* chain[AREA_MAX];
  u32 length = 0;
  // Walks from the target outwards, so the chain comes out innermost first and is reversed below.
  // Asking for the root itself gives length 0, which ends all areas.
  for (const AreaInfo* n = target; n && n != &mInfo[0]; n = n->mpParent) {
    if (length == AREA_MAX)
      debugReport(&gKxDebugChannel, "sArea: %s lies deeper than %u areas.\n",
                  area && area->getName() ? area->getName() : "(null)", AREA_MAX);
    chain[length++] = n;
  }
  for (u32 i = 0; i < length / 2; ++i) {
    const AreaInfo* t = chain[i];
    chain[i] = chain[length - 1 - i];
    chain[length - 1 - i] = t;
  }

  u32 kept = 0;
  while (kept < length && kept < mAreaPt && mpArea[kept] && isSameArea(mpArea[kept], chain[kept]->mpClass)) ++kept;
  // Asking for the innermost area again restarts it.
  if (kept == mAreaPt && length == mAreaPt && kept > 0) --kept;

  for (u32 level = mAreaPt; level-- > kept;) endAndDelete(level);
  u32 depth = kept;
  for (u32 level = kept; level < length; ++level) {
    cArea* created = createArea(chain[level]->mpClass, level);
    if (!created) break;  // a class without instances: the chain stops above it
    mpArea[level] = created;
    depth = level + 1;
  }
  // Counts only what exists: if level 1 of a new chain cannot be created, the depth is 1.
  mAreaPt = depth;
}

void sArea::reset() {
  for (u32 i = AREA_MAX; i-- > 0;) endAndDelete(i);
  // Cleared after the areas have ended, so a request made from an end() is dropped too.
  mpPending = nullptr;
  mAreaPt = 0;
}

void sArea::reload() {
  const KxDTI* record[AREA_MAX] = {};
  const u32 depth = mAreaPt;
  // Takes each area's own class and not the tree's, so a derived area comes back as itself. The
  // classes must be noted before the areas are deleted.
  for (u32 i = 0; i < depth; ++i) record[i] = mpArea[i] ? mpArea[i]->getDTI() : nullptr;
  for (u32 level = depth; level-- > 0;) endAndDelete(level);
  u32 created = 0;
  for (u32 level = 0; level < depth; ++level) {
    cArea* area = createArea(record[level], level);
    if (!area) break;
    mpArea[level] = area;
    created = level + 1;
  }
  // The rebuilt areas have mInit false, so update() starts them again from the outside in. A
  // pending request survives the reload.
  mAreaPt = created;
}
