#pragma once
// The creation and destroy functions of the platform's singleton systems: a
// second creation answers the existing one, a second destroy does nothing.
#include <atomic>

template <class T>
T* kxCreateSingleton(std::atomic<T*>& instance) {
  if (T* existing = instance.load(std::memory_order_acquire)) return existing;
  T* made = new T;
  instance.store(made, std::memory_order_release);
  return made;
}

template <class T>
void kxDestroySingleton(std::atomic<T*>& instance) {
  delete instance.exchange(nullptr, std::memory_order_acq_rel);
}
