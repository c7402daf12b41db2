#pragma once
// The settings table as the application procedure makes it: in memory of its
// own, before the engine's heaps, so it is never deleted through them.
#include <cstdlib>
#include <new>

#include "engine/framework/sApp.h"

namespace kxtest {

class AppScope {
 public:
  AppScope() : mpApp(new (std::malloc(sizeof(sApp))) sApp) {}
  ~AppScope() {
    mpApp->~sApp();
    std::free(mpApp);
  }
  AppScope(const AppScope&) = delete;
  AppScope& operator=(const AppScope&) = delete;
  sApp* operator->() const { return mpApp; }
  sApp* get() const { return mpApp; }

 private:
  sApp* mpApp;
};

}  // namespace kxtest
