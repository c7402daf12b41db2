#pragma once
// Linked programs with their attributes, uniforms and samplers.
#include "engine/render/cGLObject.h"

// The two sources of a program, in GL-side memory that the program takes over.
struct cGLProgramPayload {
  char* vertexText;
  char* fragmentText;
};

// A linked program of one technique pass and what the link reports about
// it: the attributes and uniforms by name CRC, and the samplers, sampler i
// reading texture unit i. Uniform values go through a shadow copy: a value
// reaches GL only when it differs from what was sent last. Texts that do not
// compile or link leave a program that is not linked, with the log kept;
// nothing is fatal here, since the texts come from data.
class cGLProgram : public cGLObject {
 public:
  static constexpr u32 MAX_SAMPLERS = 16;
  // Type codes of the uniforms; above TYPE_MAT4 a uniform is never sent.
  enum : u32 { TYPE_BOOL = 0, TYPE_INT = 4, TYPE_FLOAT = 8, TYPE_MAT2 = 12, TYPE_MAT4 = 14, TYPE_OTHER = 15 };
  struct Attribute {
    u32 crc;  // of the attribute's name
    s32 location;
  };
  struct Uniform {
    u32 crc;  // of the name without its stage prefix and without "[...]"
    s32 location;
    u32 type;         // GL type
    u32 count;        // elements
    u32 code;         // type code
    u32 offset;       // in the shadow, floats
    u32 size;         // floats: elements x floats per element
    u32 uploadCount;  // elements the next flush sends
    bool dirty;
    bool direct;  // compared and copied as it stands, not element by element
  };

  cGLProgram() : cGLObject(GLOBJ_PROGRAM, 0) {}
  ~cGLProgram() override;
  void create(const void* payload) override;
  void deleteGL() override;
  void releasePayload(void* payload) override;
  void lose() override;
  void restore() override;

  GLuint getName() const { return mName; }
  bool isLinked() const { return mLinked; }
  const char* getInfoLog() const { return mpLog ? mpLog : ""; }
  const char* getVertexText() const { return mSource.vertexText; }
  const char* getFragmentText() const { return mSource.fragmentText; }

  u32 getAttributeCount() const { return mAttributeCount; }
  const Attribute* getAttribute(u32 i) const { return i < mAttributeCount ? &mpAttributes[i] : nullptr; }
  // The location of the attribute with that name CRC, or -1.
  s32 findAttribute(u32 crc) const;
  u32 getUniformCount() const { return mUniformCount; }
  const Uniform* getUniform(u32 i) const { return i < mUniformCount ? &mpUniforms[i] : nullptr; }
  const Uniform* findUniform(u32 crc) const;
  u32 getSamplerCount() const { return mSamplerCount; }
  // The name CRC of the i-th sampler uniform, or all ones.
  u32 getSamplerCRC(u32 i) const;
  // The shadow: every uniform's last values, at its offset.
  const f32* getShadow() const { return mpShadow; }
  u32 getShadowSize() const { return mShadowFloats; }

  // Takes a uniform's values from `source`, one 16-byte register per
  // element (a matrix: one register per row). `limit` floats at most when not
  // 0; `available` is how many floats the source holds, which is never
  // read past. Marks the uniform dirty when a value changed.
  void setUniform(u32 index, const void* source, u32 limit, u32 available = ~0u);
  // Sends every dirty uniform to the program in use.
  void flush();

  // The CRC a uniform name is known by.
  static u32 uniformCrc(const char* name);
  // The type code of a GL uniform type, and floats per element of a code.
  static u32 typeCode(GLenum type);
  static u32 floatsPerElement(u32 code);

 private:
  void freeTables();
  void keepLog(GLuint object, bool program);

  GLuint mName = 0;
  GLuint mVertexShader = 0;
  GLuint mFragmentShader = 0;
  bool mLinked = false;
  cGLProgramPayload mSource{};
  char* mpLog = nullptr;
  Attribute* mpAttributes = nullptr;
  u32 mAttributeCount = 0;
  Uniform* mpUniforms = nullptr;
  u32 mUniformCount = 0;
  f32* mpShadow = nullptr;
  u32 mShadowFloats = 0;
  u32 mSampler[MAX_SAMPLERS] = {};  // uniform index of the i-th sampler
  u32 mSamplerCount = 0;
};
