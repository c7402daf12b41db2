#pragma once
// A temporary folder for one test's files. It becomes the user root, so the
// path schemes resolve inside it, and is removed with everything in it.
#include <string>

class KxTestFileRoot {
 public:
  KxTestFileRoot();
  ~KxTestFileRoot();
  KxTestFileRoot(const KxTestFileRoot&) = delete;
  KxTestFileRoot& operator=(const KxTestFileRoot&) = delete;

  const std::string& path() const { return mPath; }
  // The root joined with a relative path.
  std::string at(const std::string& relative) const { return mPath + "/" + relative; }
  // Writes a file (and its folders) below the root.
  bool write(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file below the root; empty when it cannot be read.
  std::string read(const std::string& relative) const;
  // The bytes of any file; empty when it cannot be read.
  static std::string readFile(const std::string& path);
  bool makeFolder(const std::string& relative) const;

 private:
  std::string mPath;
};
