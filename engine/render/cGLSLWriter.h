#pragma once
// The GLSL ES 1.00 generator: turns a shader function of the package's
// intermediate form into the source of one stage. One writer makes one
// source and is dropped afterwards; the package is only read.
//
// What GLSL ES 1.00 lacks (switch statements, matrix element selections,
// initialiser lists, sampler states, ...) is written in a form it has; what
// has no such form (modulo and the bitwise operators, non-square matrix
// values, array values outside a declaration) fails with a message.
//
// Everything the package says is checked before it is followed: object and
// variable indices, token counts, constant-pool words and dependency lists
// must lie inside the package. The text buffer, the texture-sampler pairs,
// the emitted-object list and the expression scratch are bounded; a function
// that does not fit, or whose data is out of range, fails with a message and
// leaves no source.
#include "engine/render/rShader.h"

class cGLSLWriter {
 public:
  static constexpr u32 EMITTED_MAX = 1024;  // 4,096 bytes
  static constexpr u32 TOKEN_MAX = 4097;
  static constexpr u32 OPERAND_MAX = 32;
  static constexpr u32 STRUCTURE_DEPTH_MAX = 16;
  static constexpr u32 ERROR_SIZE = 160;

  // `text` holds `textSize` bytes including the terminating NUL; `pairs` has
  // room for `pairCapacity` pairs of two u32 (texture CRC, sampler CRC).
  cGLSLWriter(const rShader* package, char* text, u32 textSize, u32* pairs, u32 pairCapacity);
  ~cGLSLWriter();
  cGLSLWriter(const cGLSLWriter&) = delete;
  cGLSLWriter& operator=(const cGLSLWriter&) = delete;

  bool writeVertex(const nShaderPackage::Shader* function);
  // The technique's conditions and the pass record fold the static branches.
  bool writeFragment(const nShaderPackage::Shader* function, const nShaderPackage::Technique* technique,
                     u32 pass);

  u32 getPairCount() const { return mPairCount; }
  u32 getLength() const { return u32(mpCursor - mpStart); }
  // Why the last write failed; empty after a success.
  const char* getError() const { return mError; }

  // Intrinsic names by number as they are written; null for none.
  static const char* getIntrinsicName(u32 number);

 private:
  using Member = nShaderPackage::Member;
  using Node = nShaderPackage::Node;
  using Object = nShaderPackage::Object;
  using Shader = nShaderPackage::Shader;

  struct Operand {
    u32 start;
    u32 length;
  };

  bool begin(const Shader* function, u32 stage);
  bool finish();
  bool fail(const char* format, ...) KX_PRINTF(2, 3);

  // ---- text
  void put(const char* text);
  void putChar(char c);
  void putf(const char* format, ...) KX_PRINTF(2, 3);
  void tabs(u32 depth);

  // ---- the package
  const Object* object(u32 index) const;
  const Shader* function(u32 index) const;
  const nShaderPackage::Structure* structure(u32 index) const;
  bool inPackage(const void* p, u64 bytes) const;
  const Member* variable(const Shader* f, u32 index);
  bool dependencies(const Shader* f, const u16** list, u32* count);
  bool isEmitted(u32 index) const;
  bool emit(u32 index);

  // ---- declarations
  void typeText(u32 cls, u32 base, u32 rows, u32 columns, bool precision, u32 structureIndex);
  void recordType(const Member& m, bool precision);
  void qualifiers(u32 bits);
  // `withConst` false leaves "const" out: for a variable assigned after it is declared.
  void declaration(const Member& m, bool withDefault, bool withConst = true);
  bool squareOrNoMatrix(u32 cls, u32 rows, u32 columns);
  bool initialiser(const Member& m, const u32* base, u32 depth);
  bool element(const Member& m, const u32* base, u32 i, u32 depth);
  bool structureInitialiser(u32 structureIndex, const u32* base, u32 depth);
  bool value(u32 base, const u32* word);
  bool putFloat(u32 bits);
  void attributes(const Shader* f);
  void attribute(const Member& m);
  bool uniforms(const Shader* f, u32 depth);
  bool varyings(const Member& m, u32 depth);
  bool declareDependencies(const Shader* f, u32 depth);
  bool declareFunction(const Shader* f);
  bool declareStructure(u32 index);
  bool mainFunction(const Shader* f);
  bool argumentSource(const Member& param, const Member& m, bool structureMember);
  bool outputs(const Member& m, char* path, u32 pathLength, u32 depth);

  // ---- statements and expressions
  bool statement(const Node* node, u32 depth);
  bool subStatement(const Node* node, u32 depth);
  bool condition(const Node* node);
  bool lowerSwitch(const Node* node, u32 depth);
  bool braceDeclaration(const Member& v, const Node* init, u32 elements, u32 depth);
  bool arrayDeclaration(const Member& v, u32 depth);
  bool foldBranch(const Node* node, u32 depth, bool* folded);
  bool expression(const Node* node);
  bool convert(const Node* node, bool leaveBraceList);
  bool endsInBraceList(const Node* node, u32* elements) const;
  void writeOperand(u32 i);
  bool pushOperand(const u32* tokens, u32 count);
  bool replaceTop(u32 n, const u32* prefix, u32 prefixCount, const u32* separator, u32 separatorCount,
                  const u32* suffix, u32 suffixCount, const u32* between = nullptr);
  void removeOperand(u32 i);
  bool isSamplerState(const Operand& o) const;
  bool textureMethod(u32 token);
  bool matrixElements(u32 token);
  bool writeToken(u32 token);
  bool literal(u32 token);

  const rShader* mpPackage;
  const nShaderPackage::Object* const* mpObjects = nullptr;
  u32 mObjectCount = 0;
  char* mpStart;
  char* mpCursor;
  char* mpEnd;  // the last byte, kept for the NUL
  bool mFailed = false;
  char mError[ERROR_SIZE] = {};
  const char* mpPrefix = "";
  u32 mStage = 0;
  u32* mpPairs;
  u32 mPairCapacity;
  u32 mPairCount = 0;
  const Shader* mpFunction = nullptr;  // whose body is being written
  // Static branches, fragment source only.
  u32 mConditionCount = 0;
  const nShaderPackage::Condition* mpConditions = nullptr;
  u32 mPassValue = 0;
  bool mFold = false;
  bool mTextureLod = false;  // the fragment source needs GL_EXT_shader_texture_lod
  // Scratch from the TEMPORARY heap: the emitted-object list, then the tokens.
  u32* mpScratch = nullptr;
  u32* mpEmitted = nullptr;
  u32 mEmittedCount = 0;
  u32* mpTokens = nullptr;
  u32 mTokenCount = 0;
  Operand mOperand[OPERAND_MAX];
  u32 mOperandCount = 0;
  // Functions already walked by the current dependency walk.
  u32 mVisited[nShaderPackage::MAX_OBJECTS / 32] = {};
};
