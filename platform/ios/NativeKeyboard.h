#pragma once
// The keys held in the window, for the engine's keyboard system.
#include "engine/core/KxTypes.h"

namespace native {
namespace keyboard {
// 256 bits, key k in word k / 32: the keys held now and those pressed since
// the last call. Key codes are USB HID usages. All clear without a view.
void getState(u32 words[8]);
}  // namespace keyboard
}  // namespace native
