#pragma once
// Compiles the shader text into a shader package through the package's
// builder: every declaration becomes one package object, in the order
// written; function bodies become the intermediate form the engine's GLSL
// generator reads (variables, constant pool, statement trees of postfix
// expression tokens, dependency lists); a technique's [static] ifs become its
// conditions, and its variants are every combination of them.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "tools/builders/MfxBuilder.h"
#include "tools/shaders/FxParser.h"

namespace kxtools {

class FxCompiler {
 public:
  // Reads `path` (with its includes) and compiles it into `b`. False with a
  // message ("file:line: ...") at the first error; `b` is then incomplete.
  static bool compileFile(const std::string& path, kxtest::MfxBuilder* b, std::string* error);
  // The same for a text in memory.
  static bool compileText(const std::string& name, const std::string& text, kxtest::MfxBuilder* b,
                          std::string* error, const std::string& directory = "");

  bool compile(const FxLexer& lexer, const std::vector<FxDecl>& decls, kxtest::MfxBuilder* b, std::string* error);

  // A value's type: class (2 scalar, 3 vector, 4 matrix, 5 structure, as the
  // package numbers them; 1 void; 6 a texture, 7 a sampler state), base type
  // (1 float, 2 half, 3 fixed, 4 bool, 5 int, 6 uint), rows (a vector's
  // components), columns, the structure's object index and the element count.
  struct Type {
    u32 cls = 0;
    u32 base = 0;
    u32 rows = 1;
    u32 columns = 1;
    u32 structure = 0;
    u32 elements = 1;
    u32 textureType = 0;  // 1 two-dimensional, 2 cube
    bool operator==(const Type& o) const {
      return cls == o.cls && base == o.base && rows == o.rows && columns == o.columns && structure == o.structure &&
             elements == o.elements;
    }
  };

 private:
  struct Member {
    std::string name;
    Type type;
    u32 offset = 0;  // in floats
    u32 size = 0;    // in floats
    std::string semantic;
    u32 semanticIndex = 0;
  };
  struct Object {
    FxDecl::Kind kind;
    u32 index = 0;
    const FxDecl* decl = nullptr;
    std::vector<Member> members;  // buffers, structures
    u32 size = 0;                 // in floats
    std::vector<f32> defaults;    // a buffer's default contents
  };
  struct BufferMember {
    u32 buffer;
    u32 member;
  };
  // A [static] if: its expression's label and what it compares.
  struct Condition {
    std::string label;
    u32 buffer = 0;
    u32 offset = 0;  // the value's float in its buffer
    u32 operation = 0;
    bool asFloat = false;
    u32 constant = 0;
    bool operator<(const Condition& o) const;
  };
  struct Function {
    kxtest::MfxFunction f;
    Type result;
    std::vector<Type> params;
    std::vector<u32> calls;  // object indices of the functions it calls
    std::vector<Condition> conditions;
    bool positionResult = false;  // returns SV_Position: a vertex function
  };

  // A compiled expression: its tokens in postfix order and its type; an
  // integer literal can still become a float one.
  struct Value {
    std::vector<u32> tokens;
    Type type;
    bool literal = false;
    bool intLiteral = false;
    f64 number = 0;
    bool ok = true;
  };
  struct Variable {
    std::string name;
    Type type;
    u32 index;
  };

  bool fail(u32 token, const std::string& message);
  bool typeOf(const std::string& name, u32 token, Type* t);
  u32 sizeOf(const Type& t) const;
  bool layoutMembers(const FxDecl& d, Object* o, bool buffer);
  bool defaultValue(const FxExpr& e, const Type& t, std::vector<f32>* out);
  kxtest::MfxMember memberRecord(const std::string& name, const Type& t, u32 offset, const std::string& semantic,
                                 u32 semanticIndex) const;
  static void splitSemantic(const std::string& s, std::string* name, u32* index);

  bool buffer(const FxDecl& d, Object* o);
  bool sampler(const FxDecl& d, std::array<u8, 32>* descriptor);
  bool layout(const FxDecl& d, std::vector<kxtest::MfxElement>* elements);
  bool function(const FxDecl& d, Function* out);
  bool techniqueSet(const FxDecl& d, std::vector<kxtest::MfxTechnique>* out);

  // ---- function bodies
  kxtest::MfxNode statement(const FxStmt& s, bool* ok);
  kxtest::MfxNode declare(const FxStmt& s, bool* ok);
  u32 addVariable(const std::string& name, const Type& t, u32 token, bool* ok);
  const Variable* findVariable(const std::string& name) const;
  void depend(u32 index);
  u32 pool(u32 word);
  Value expression(const FxExpr& e);
  Value name(const FxExpr& e);
  Value call(const FxExpr& e);
  Value intrinsic(const FxExpr& e, const std::string& name);
  Value method(const FxExpr& e);
  Value member(const FxExpr& e);
  Value index(const FxExpr& e);
  Value unary(const FxExpr& e);
  Value binary(const FxExpr& e);
  Value assign(const FxExpr& e);
  Value literal(const FxExpr& e);
  Value numberToken(f64 v, u32 base);
  bool convert(Value* v, const Type& to, u32 token);
  bool condition(const FxExpr& e, Condition* c);
  Value bad();

  const FxLexer* mpLexer = nullptr;
  kxtest::MfxBuilder* mpBuilder = nullptr;
  std::string mError;
  bool mFailed = false;
  std::map<std::string, Object> mObjects;
  std::vector<const Object*> mByIndex;  // object i at i - 1
  std::map<std::string, BufferMember> mBufferMembers;
  std::map<u32, Function> mFunctions;  // by object index
  // The function being compiled.
  Function* mpFunction = nullptr;
  std::vector<Variable> mVariables;  // every variable of the function, by record index
  std::vector<u32> mVisible;         // the variables in scope, innermost last
  std::vector<size_t> mScopes;       // where each open block's variables begin in mVisible
  u32 mLabels = 0;
};

}  // namespace kxtools
