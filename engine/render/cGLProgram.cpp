#include "engine/render/cGLProgram.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxDebugReport.h"
#include "engine/render/cGLDevice.h"

namespace {
template <class T>
T* allocTable(u32 count) {
  KxAllocator* a = getGLAllocator();
  return count && a ? static_cast<T*>(a->allocate(u64(count) * sizeof(T), 16)) : nullptr;
}

constexpr u32 kFloatsPerElement[15] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 4, 9, 16};
}  // namespace

u32 cGLProgram::typeCode(GLenum type) {
  switch (type) {
    case GL_BOOL: return 0;
    case GL_BOOL_VEC2: return 1;
    case GL_BOOL_VEC3: return 2;
    case GL_BOOL_VEC4: return 3;
    case GL_INT:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE: return 4;
    case GL_INT_VEC2: return 5;
    case GL_INT_VEC3: return 6;
    case GL_INT_VEC4: return 7;
    case GL_FLOAT: return 8;
    case GL_FLOAT_VEC2: return 9;
    case GL_FLOAT_VEC3: return 10;
    case GL_FLOAT_VEC4: return 11;
    case GL_FLOAT_MAT2: return 12;
    case GL_FLOAT_MAT3: return 13;
    case GL_FLOAT_MAT4: return 14;
    default: return TYPE_OTHER;
  }
}

u32 cGLProgram::floatsPerElement(u32 code) { return code <= TYPE_MAT4 ? kFloatsPerElement[code] : 1; }

cGLProgram::~cGLProgram() {
  freeTables();
  freeGLData(mSource.vertexText);
  freeGLData(mSource.fragmentText);
}

void cGLProgram::freeTables() {
  freeGLData(mpAttributes);
  freeGLData(mpUniforms);
  freeGLData(mpShadow);
  freeGLData(mpLog);
  mpAttributes = nullptr;
  mpUniforms = nullptr;
  mpShadow = nullptr;
  mpLog = nullptr;
  mAttributeCount = mUniformCount = mSamplerCount = mShadowFloats = 0;
}

u32 cGLProgram::uniformCrc(const char* name) {
  char cut[256];
  if (!name) name = "";
  // The generator gives every uniform its stage's prefix; the package knows the plain name.
  if (std::strncmp(name, "_vs_", 4) == 0 || std::strncmp(name, "_fs_", 4) == 0) name += 4;
  size_t n = std::strcspn(name, "[");
  if (n >= sizeof cut) n = sizeof cut - 1;
  std::memcpy(cut, name, n);
  cut[n] = 0;
  return calcCrc32(cut, 0xFFFFFFFFu);
}

void cGLProgram::keepLog(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return;
  freeGLData(mpLog);
  KxAllocator* a = getGLAllocator();
  mpLog = a ? static_cast<char*>(a->allocate(u64(length) + 1, 16)) : nullptr;
  if (!mpLog) return;
  GLsizei got = 0;
  program ? glGetProgramInfoLog(object, length, &got, mpLog) : glGetShaderInfoLog(object, length, &got, mpLog);
  mpLog[got < length ? got : length - 1] = 0;
}

void cGLProgram::create(const void* payload) {
  if (const auto* p = static_cast<const cGLProgramPayload*>(payload)) {
    if (mSource.vertexText != p->vertexText) freeGLData(mSource.vertexText);
    if (mSource.fragmentText != p->fragmentText) freeGLData(mSource.fragmentText);
    mSource = *p;
  }
  if (mName || !mSource.vertexText || !mSource.fragmentText) return;
  freeTables();
  mLinked = false;
  const char* stageName[2] = {"vertex", "fragment"};
  const GLenum stage[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const char* text[2] = {mSource.vertexText, mSource.fragmentText};
  GLuint shader[2] = {0, 0};
  bool compiled = true;
  for (int i = 0; i < 2; ++i) {
    shader[i] = glCreateShader(stage[i]);
    glShaderSource(shader[i], 1, &text[i], nullptr);
    glCompileShader(shader[i]);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader[i], GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE && compiled) {
      compiled = false;
      keepLog(shader[i], false);
      nativeDebugPrintf(KX_DEBUG_ERROR, "Compile failed (%s).\n%s\n", stageName[i], getInfoLog());
    }
  }
  mVertexShader = shader[0];
  mFragmentShader = shader[1];
  mName = glCreateProgram();
  mCreated = 1;
  if (!compiled || !mName) return;
  glAttachShader(mName, mVertexShader);
  glAttachShader(mName, mFragmentShader);
  glBindAttribLocation(mName, 0, "Position");
  glLinkProgram(mName);
  GLint ok = GL_FALSE;
  glGetProgramiv(mName, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    keepLog(mName, true);
    nativeDebugPrintf(KX_DEBUG_ERROR, "Link failed.\n%s\n", getInfoLog());
    return;
  }
  mLinked = true;

  char name[256];
  GLint count = 0;
  glGetProgramiv(mName, GL_ACTIVE_ATTRIBUTES, &count);
  mpAttributes = allocTable<Attribute>(u32(count));
  for (GLint i = 0; i < count && mpAttributes; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(mName, GLuint(i), sizeof name, nullptr, &size, &type, name);
    mpAttributes[mAttributeCount++] = Attribute{calcCrc32(name, 0xFFFFFFFFu), glGetAttribLocation(mName, name)};
  }
  count = 0;
  glGetProgramiv(mName, GL_ACTIVE_UNIFORMS, &count);
  mpUniforms = allocTable<Uniform>(u32(count));
  for (GLint i = 0; i < count && mpUniforms; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(mName, GLuint(i), sizeof name, nullptr, &size, &type, name);
    Uniform u{};
    u.crc = uniformCrc(name);
    u.location = glGetUniformLocation(mName, name);
    u.type = type;
    u.count = size > 0 ? u32(size) : 1;
    u.code = typeCode(type);
    u.offset = mShadowFloats;
    u.size = u.count * floatsPerElement(u.code);
    u.uploadCount = u.count;
    u.dirty = true;
    u.direct = u.code <= 11 && (u.count == 1 || (u.code & 3) == 3);
    mShadowFloats += u.size;
    if ((type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) && mSamplerCount < MAX_SAMPLERS)
      mSampler[mSamplerCount++] = mUniformCount;
    mpUniforms[mUniformCount++] = u;
  }
  mpShadow = allocTable<f32>(mShadowFloats);
  if (mpShadow) std::memset(mpShadow, 0, u64(mShadowFloats) * 4);
  glUseProgram(mName);
  for (u32 i = 0; i < mSamplerCount; ++i) {
    // Sampler i reads unit i: in GL at once, and in the shadow for the flushes.
    const Uniform& u = mpUniforms[mSampler[i]];
    const s32 unit = s32(i);
    if (mpShadow) std::memcpy(&mpShadow[u.offset], &unit, 4);
    glUniform1i(u.location, unit);
  }
  glUseProgram(0);
}

void cGLProgram::setUniform(u32 index, const void* source, u32 limit, u32 available) {
  if (index >= mUniformCount || !source || !mpShadow) return;
  Uniform& u = mpUniforms[index];
  if (u.code > TYPE_MAT4) return;
  const u8* src = static_cast<const u8*>(source);
  u8* shadow = reinterpret_cast<u8*>(mpShadow + u.offset);
  const u32 per = kFloatsPerElement[u.code];
  if (u.direct) {
    u32 n = limit ? limit : u.size;
    if (n > u.size) n = u.size;
    if (n > available) n = available;
    u.uploadCount = (n + per - 1) / per;
    const u32 groups = n / 4;
    for (u32 g = 0; g < groups; ++g) {
      if (std::memcmp(shadow + g * 16, src + g * 16, 16) == 0) continue;
      // Only what is sent is copied: a later upload with a larger limit must
      // still find the rest different from the shadow.
      std::memcpy(shadow + g * 16, src + g * 16, u64(n - g * 4) * 4);
      u.dirty = true;
      return;
    }
    for (u32 i = groups * 4; i < n; ++i) {
      if (std::memcmp(shadow + i * 4, src + i * 4, 4) == 0) continue;
      std::memcpy(shadow + i * 4, src + i * 4, 4);
      u.dirty = true;
    }
    return;
  }
  // Element by element from one register each (a matrix: one per row), into
  // GL's column order.
  const u32 rows = u.code >= TYPE_MAT2 ? u.code - TYPE_MAT2 + 2 : 1;
  const u32 columns = per / rows;
  u32 e = 0;
  for (; e < u.count; ++e) {
    const u64 reg = u64(e) * rows;
    if ((reg + rows - 1) * 4 + columns > available) break;
    for (u32 r = 0; r < rows; ++r)
      for (u32 c = 0; c < columns; ++c) {
        u8* to = shadow + (u64(e) * per + c * rows + r) * 4;
        const u8* from = src + ((reg + r) * 4 + c) * 4;
        if (std::memcmp(to, from, 4) == 0) continue;
        std::memcpy(to, from, 4);
        u.dirty = true;
      }
  }
  u.uploadCount = e;
}

void cGLProgram::flush() {
  for (u32 i = 0; i < mUniformCount; ++i) {
    Uniform& u = mpUniforms[i];
    if (!u.dirty) continue;
    u.dirty = false;
    if (u.code > TYPE_MAT4 || !mpShadow || u.uploadCount == 0) continue;
    const GLsizei n = GLsizei(u.uploadCount);
    const GLfloat* f = mpShadow + u.offset;
    const GLint* v = reinterpret_cast<const GLint*>(f);
    switch (u.code) {
      case 0:
      case 4: glUniform1iv(u.location, n, v); break;
      case 1:
      case 5: glUniform2iv(u.location, n, v); break;
      case 2:
      case 6: glUniform3iv(u.location, n, v); break;
      case 3:
      case 7: glUniform4iv(u.location, n, v); break;
      case 8: glUniform1fv(u.location, n, f); break;
      case 9: glUniform2fv(u.location, n, f); break;
      case 10: glUniform3fv(u.location, n, f); break;
      case 11: glUniform4fv(u.location, n, f); break;
      case 12: glUniformMatrix2fv(u.location, n, GL_FALSE, f); break;
      case 13: glUniformMatrix3fv(u.location, n, GL_FALSE, f); break;
      case 14: glUniformMatrix4fv(u.location, n, GL_FALSE, f); break;
    }
  }
}

void cGLProgram::deleteGL() {
  if (mName) glDeleteProgram(mName);
  if (mVertexShader) glDeleteShader(mVertexShader);
  if (mFragmentShader) glDeleteShader(mFragmentShader);
  mName = mVertexShader = mFragmentShader = 0;
  mLinked = false;
  mCreated = 0;
}

void cGLProgram::releasePayload(void* payload) {
  auto* p = static_cast<cGLProgramPayload*>(payload);
  if (!p) return;
  // Texts that were never taken over go with the command.
  if (p->vertexText != mSource.vertexText) freeGLData(p->vertexText);
  if (p->fragmentText != mSource.fragmentText) freeGLData(p->fragmentText);
  p->vertexText = p->fragmentText = nullptr;
}

void cGLProgram::lose() {
  deleteGL();
  freeTables();
}

void cGLProgram::restore() { create(nullptr); }

s32 cGLProgram::findAttribute(u32 crc) const {
  for (u32 i = 0; i < mAttributeCount; ++i)
    if (mpAttributes[i].crc == crc) return mpAttributes[i].location;
  return -1;
}

const cGLProgram::Uniform* cGLProgram::findUniform(u32 crc) const {
  for (u32 i = 0; i < mUniformCount; ++i)
    if (mpUniforms[i].crc == crc) return &mpUniforms[i];
  return nullptr;
}

u32 cGLProgram::getSamplerCRC(u32 i) const { return i < mSamplerCount ? mpUniforms[mSampler[i]].crc : ~0u; }
