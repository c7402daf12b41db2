#pragma once
// Autorelease scopes have nothing to release on this platform; the calls stay
// so that every native thread body, frame and file call keeps its shape.
namespace native {
inline void beginAutoreleasePool() {}
inline void endAutoreleasePool() {}
}  // namespace native
