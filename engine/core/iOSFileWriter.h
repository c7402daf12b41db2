#pragma once
// Writes a whole block at a file handle's current offset. On this platform a
// handle is a POSIX descriptor; a short write (a full disk) reports false.
#include <errno.h>
#include <unistd.h>

#include <cstddef>

class iOSFileWriter {
 public:
  static bool write(int handle, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::write(handle, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= size_t(n);
    }
    return true;
  }
};
