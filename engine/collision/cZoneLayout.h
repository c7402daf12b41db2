#pragma once
// A zone layout in play: the in-game instance of a zone resource, with its
// elements, one in-game manager per group of the resource, an optional tree
// of its elements and a world offset. Made by class record and filled from
// an object file, or from a resource; held by the zone system. Game thread
// only.
//
// The moving elements are queued to their tree at every update (kind 2: the
// layout's tree, kind 1: the tree of their group's manager), and the others
// are put back to the resource's shapes.
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/KxArray.h"

class cResource;
class rZone;
namespace nZone {
class cLayoutElement;
class cContentsPool;
}  // namespace nZone

class cZoneLayout : public KxObject {
  KX_DECLARE_DTI(cZoneLayout)
 public:
  class cInGameGroupManager;
  class cDynamicBVHMaster;

  // The resource's layout kinds.
  enum : u32 { KIND_GROUP_TREES = 1, KIND_LAYOUT_TREE = 2 };

  cZoneLayout();
  // Holds a reference on the resource and copies its elements (shapes as
  // owned copies, ids and flags; contents stay in the resource's pool), with
  // a manager per group of the resource and the trees its kind asks for.
  explicit cZoneLayout(rZone* resource);
  // Elements, managers and trees first: shapes may live in the resource's block.
  ~cZoneLayout() override;
  cZoneLayout(const cZoneLayout&) = delete;
  cZoneLayout& operator=(const cZoneLayout&) = delete;

  void registerProperties(KxPropertyList* list) override;

  // Nothing without a resource; by the resource's kind otherwise.
  void update();
  // A zero position adds the displacement; another replaces the offset.
  void setWorldOffset(const KxVector3& offset, const KxVector3& position);

  // The element accessors of mLayoutElementArray: null at or past the count.
  u32 getElementNum() const { return mLayoutElementArray.length(); }
  nZone::cLayoutElement* getElement(u32 index) const;
  // Holds a reference; a layout of kind 2 gets its tree.
  void setNativeResource(rZone* resource);
  rZone* getNativeResource() const { return mpNativeResource; }
  u32 getLayoutKind() const;
  // Only a contents pool is taken; owned unless the resource's first
  // attribute bit says otherwise.
  void setContentsPool(KxObject* pool);
  nZone::cContentsPool* getContentsPool() const { return mpContentsPool; }
  u32 getGroupManagerNum() const { return mGroupManagerArray.length(); }
  cInGameGroupManager* getGroupManager(u32 index) const;
  cDynamicBVHMaster* getDynamicBvhMaster() const { return mpDynamicBvhMaster; }
  // The element's leaf in the tree that holds it, null when it has none.
  const cDynamicBVHCollision::Node* getLeaf(u32 index) const;
  u32 getLeafNum() const;

  u32 mIndex = 0x7FFFFFFF;
  rZone* mpNativeResource = nullptr;
  KxVector3 mWorldOffset;
  bool mFlgEnableApplyOffset = false;

 private:
  cDynamicBVHMaster* treeOf(const nZone::cLayoutElement* element) const;
  void adopt(nZone::cLayoutElement* element, u32 index);
  cResource* getResourceObject() const;
  void setResourceObject(cResource* resource);
  KxObject* getContentsPoolObject() const;
  KxObject* getElementObject(u32 index) const { return mLayoutElementArray.get(index); }
  void setElementObject(KxObject* object, u32 index);
  // The count of an object file: that many fresh elements.
  void resizeElements(u32 count);
  u32 getHandle() const { return mIndex; }
  void setHandle(u32) {}
  void deleteElements();
  // Managers and trees, each deleted once even if a file named it twice.
  void deleteManagersAndTrees();
  // A reference into the resource that an object file made an object for.
  void keepFileMade(KxObject* object);
  bool isResourcePart(const KxObject* object) const;

  KxArray mLayoutElementArray;  // owns its elements
  nZone::cContentsPool* mpContentsPool = nullptr;
  const KxDTI* mpGroupManagerClass;
  KxArray mGroupManagerArray;  // owns its managers
  cDynamicBVHMaster* mpDynamicBvhMaster = nullptr;
  KxArray mFileMadeArray;  // owns them, each once
};
