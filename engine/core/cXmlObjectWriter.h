#pragma once
// The XML form of object graphs, writing (cXmlObjectLoader reads it): the
// references to every object are counted from the root first, so that an
// object referenced more than once carries an "id"; then the root and what
// it owns are written into the document's root element, one element per
// serialised property value.
#include "engine/core/KxSerializer.h"

class KxProperty;
class cXmlWriter;

class cXmlObjectWriter {
 public:
  // `objects` numbers the objects (the ids); `mode` selects the entries.
  cXmlObjectWriter(KxSerializer::ObjectTable* objects, u32 mode);
  cXmlObjectWriter(const cXmlObjectWriter&) = delete;
  cXmlObjectWriter& operator=(const cXmlObjectWriter&) = delete;

  // False when the graph could not be read back: more objects than ids, or
  // owned objects nested deeper than the loader's levels.
  bool countReferences(KxObject* root);
  // Into the element `writer` has open; after countReferences.
  bool writeRoot(cXmlWriter* writer, KxObject* root);

 private:
  using ObjectTable = KxSerializer::ObjectTable;

  bool count(KxObject* object, bool body, u32 depth);
  bool writeObject(KxObject* object, bool body, u32 level);
  bool writeElement(KxProperty* entry, bool inArray, u32 level);
  void writeValue(KxProperty* entry);
  const char* format(const char* format, ...) KX_PRINTF(2, 3);

  ObjectTable* mpObjects;
  cXmlWriter* mpWriter = nullptr;
  u32 mMode;
  // Numbers for attributes: room for any double in %lf.
  char mText[512];
};
