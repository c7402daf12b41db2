#pragma once
// The XML form of object graphs, reading: the handler that builds objects
// from the reader's events; the serializer's XML loading lives beside it
// (cXmlObjectLoader.cpp), its writing in cXmlObjectWriter.
//
// A document is the declaration and one root element "class" (attributes
// "name", the caller's root name, and "type", the root's class); each
// serialised property is an element named by its type name with the
// property's "name" and the value's attributes; an array property is an
// element "array" ("name", "type", "count") holding one element per element;
// an object carries "type" (its class or "null"), "id" when it is referenced
// more than once, and, where it is owned, its properties as children.
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/cXmlReader.h"

class cXmlObjectLoader : public cXmlHandler {
 public:
  static constexpr u32 LEVEL_COUNT = KxSerializer::XML_LEVEL_MAX + 1;

  // With a root, the document fills it; without, the root element makes it
  // (only of a class that derives from base, when one is given).
  cXmlObjectLoader(KxSerializer* serializer, KxObject* root, u32 mode, const KxDTI* base);
  ~cXmlObjectLoader() override;

  void endElement(const char* name) override;                                         // slot 3
  void startElement(const char* name, const Attribute* attributes, u32 count) override;  // slot 8

  KxObject* getRoot() const { return mpRoot; }
  bool hasRootElement() const { return mRootSeen; }

 private:
  struct Level {
    KxPropertyList list;  // of the level's object
    u32 counter;          // elements seen in the open array
    u32 limit;            // elements the open array takes
    bool hasObject;
    KxProperty* array;    // the array property open at this level
  };

  // A level for an object (its properties listed), an array of `limit`
  // elements, or nothing.
  void openLevel(KxObject* object, KxProperty* array, u32 limit = 0);
  // The first of the two passes: objects are checked against their fields, nothing is set.
  bool isChecking() const;
  void setElement(KxProperty* entry, u16 type, const Attribute* attributes, u32 count);
  void setValue(KxProperty* entry, u16 type, const Attribute* attributes, u32 count);
  void setPropertyValue(KxProperty* entry, const Attribute* attributes, u32 count);
  // -1 without the attribute; ids were checked before the load began.
  s32 getId(const Attribute* attributes, u32 count) const;

  KxSerializer* mpSerializer;
  Level mLevel[LEVEL_COUNT];
  KxObject* mpRoot;
  const KxDTI* mpBase;
  s32 mDepth = -1;
  u32 mMode;
  bool mGivenRoot;
  bool mRootSeen = false;
};
