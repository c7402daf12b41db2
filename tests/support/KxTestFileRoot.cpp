#include "tests/support/KxTestFileRoot.h"

#include <errno.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/NativeFileSystem.h"

namespace {
int removeEntry(const char* path, const struct stat*, int flag, FTW*) {
  return flag == FTW_DP ? rmdir(path) : unlink(path);
}
}  // namespace

KxTestFileRoot::KxTestFileRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kxtest-XXXXXX";
  if (mkdtemp(pattern.data())) mPath = pattern;
  nativeSetUserRoot(mPath.c_str());
}

KxTestFileRoot::~KxTestFileRoot() {
  nativeSetUserRoot(nullptr);
  if (!mPath.empty()) nftw(mPath.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool KxTestFileRoot::makeFolder(const std::string& relative) const {
  std::string p = mPath;
  std::stringstream parts(relative);
  for (std::string part; std::getline(parts, part, '/');) {
    if (part.empty()) continue;
    p += "/" + part;
    if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool KxTestFileRoot::write(const std::string& relative, const std::string& bytes) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string::npos && !makeFolder(relative.substr(0, slash))) return false;
  std::ofstream out(at(relative), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

std::string KxTestFileRoot::read(const std::string& relative) const { return readFile(at(relative)); }

std::string KxTestFileRoot::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
