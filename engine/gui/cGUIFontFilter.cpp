#include "engine/gui/cGUIFontFilter.h"

// Flag 1 and no factory: only the concrete filters are ever made.
KxDTI cGUIFontFilter::DTI("cGUIFontFilter", &KxObject::DTI, sizeof(cGUIFontFilter), 0, KX_DTI_ABSTRACT, 0,
                          nullptr);

void cGUIFontFilter::registerProperties(KxPropertyList* list) { registerFilterProperties(list); }

void cGUIFontFilter::countVertices(nGUI::MessageElement* batch) {
  if (!batch || batch->getKind() != nGUI::ELEMENT_DRAW_BATCH) return;
  nGUI::MessageElement::DrawBatch& b = batch->payload.batch;
  const u64 quads = u64(b.quadCapacity) * getCopyNum();
  // The 16-bit capacities cannot name more; a batch that large draws nothing.
  if (!quads || quads * 6 - 2 > 0xffff) {
    b.vertexCapacity = 0;
    b.indexCapacity = 0;
    return;
  }
  b.vertexCapacity = u16(quads * 4);
  b.indexCapacity = u16(quads * 6 - 2);
}
