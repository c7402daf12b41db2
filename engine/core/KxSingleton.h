#pragma once

#include <atomic>
#include <type_traits>

// A singleton's instance slot is cleared by its destructor only while it still
// names that object: a newer instance made before the old one died keeps it.
template <class T>
inline void kxReleaseInstance(std::atomic<T*>& slot, std::type_identity_t<T>* self) {
  slot.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}
