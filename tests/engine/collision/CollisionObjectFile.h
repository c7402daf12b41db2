#pragma once
// A collision object written as an object file and read back into a fresh
// one of its class, the road stored geometry takes through the serializer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

namespace kxtest {

// Null, with a failure, when the file is not written or not read.
template <class T>
std::unique_ptr<T> throughObjectFile(T& object) {
  KxMemoryStream file;
  {
    KxSerializer s;
    if (!s.saveXfs(&file, 0, &object, KxSerializer::MODE_NORMAL, nullptr)) {
      ADD_FAILURE() << "the object file was not written";
      return nullptr;
    }
  }
  const auto* p = static_cast<const u8*>(file.getBuffer());
  std::vector<u8> bytes(p, p + file.getPosition());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto back = std::make_unique<T>();
  KxSerializer s;
  if (!s.loadXfs(&in, 0, back.get())) {
    ADD_FAILURE() << "the object file was not read";
    return nullptr;
  }
  return back;
}

}  // namespace kxtest
