/*
 * Defines the type descriptors of the u8, u16, u32 and f32 wrappers and lists their single value
 * as a property.
 */
#include "engine/core/builtin_object.h"

#include "engine/core/KxPropertyList.h"

template <>
KX_DEFINE_DTI_NAMED(builtin_object<u8>, "builtin_object<u8>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(builtin_object<u16>, "builtin_object<u16>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(builtin_object<u32>, "builtin_object<u32>", KxObject, 0);
template <>
KX_DEFINE_DTI_NAMED(builtin_object<f32>, "builtin_object<f32>", KxObject, 0);

// The tag given to addField is chosen by hand for each T and has to agree with it. Another value
// type needs its own descriptor and registerProperties here, with both declared in the header
// before use.
template <>
void builtin_object<u8>::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U8>("mValue", this, &mValue);
}
template <>
void builtin_object<u16>::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U16>("mValue", this, &mValue);
}
template <>
void builtin_object<u32>::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mValue", this, &mValue);
}
template <>
void builtin_object<f32>::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mValue", this, &mValue);
}
