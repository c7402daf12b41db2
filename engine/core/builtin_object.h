#pragma once
// An object that wraps one plain value, so that a single number can be
// stored and listed like any object.
#include "engine/core/KxObject.h"

template <class T>
class builtin_object : public KxObject {
  KX_DECLARE_DTI(builtin_object)
 public:
  void registerProperties(KxPropertyList* list) override;
  T mValue = 0;
};

template <>
KxDTI builtin_object<u8>::DTI;
template <>
KxDTI builtin_object<u16>::DTI;
template <>
KxDTI builtin_object<u32>::DTI;
template <>
KxDTI builtin_object<f32>::DTI;
template <>
void builtin_object<u8>::registerProperties(KxPropertyList* list);
template <>
void builtin_object<u16>::registerProperties(KxPropertyList* list);
template <>
void builtin_object<u32>::registerProperties(KxPropertyList* list);
template <>
void builtin_object<f32>::registerProperties(KxPropertyList* list);

static_assert(sizeof(builtin_object<u32>) == 16 && sizeof(builtin_object<f32>) == 16);
