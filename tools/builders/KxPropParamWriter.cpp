#include "tools/builders/KxPropParamWriter.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/rPropParam.h"

std::string kxMakePropParamFile(KxObject* table) {
  if (!table) return {};
  rPropParam param;
  // The resource takes the object through its property, as tools give it one,
  // and gives it back before it would delete it.
  KxPropertyList list;
  param.registerProperties(&list);
  KxProperty* held = list.findProperty(KX_PROP_CLASSREF, "mpEditObject");
  if (!held) return {};
  held->setClass(table);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  const bool ok = param.save(&out);
  held->setClass(nullptr);
  if (!ok) return {};
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}
