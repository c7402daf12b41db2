#pragma once
// The shader text as a tree: constant buffers, structures, textures,
// sampler states, input layouts, functions and techniques in the order they
// are written. The language is a small part of HLSL (see
// data/shader/README.md); the parser checks only its grammar, the compiler
// its meaning.
#include <memory>
#include <string>
#include <vector>

#include "tools/shaders/FxLexer.h"

namespace kxtools {

struct FxExpr {
  enum Kind : u8 {
    NAME,     // text: the name
    INT,      // text: the digits
    FLOAT,    // text: the number
    BOOL,     // text: "true" or "false"
    CALL,     // text: the function, intrinsic or type; args: the arguments
    METHOD,   // text: the method; args[0] the object, then the arguments
    MEMBER,   // text: the member or swizzle; args[0] the operand
    INDEX,    // args: the array, the index
    UNARY,    // text: "-", "!", "+", "++", "--"; args[0]
    POSTFIX,  // text: "++", "--"; args[0]
    BINARY,   // text: the operator; args: left, right
    ASSIGN,   // text: "=", "+=", ...; args: target, value
    TERNARY,  // args: condition, then, else
    LIST,     // a brace list of initial values: args
  };
  Kind kind = NAME;
  std::string text;
  std::vector<std::unique_ptr<FxExpr>> args;
  u32 token = 0;  // where it was written
};

struct FxType {
  std::string name;  // as written: "float4", "VSOut"
  u32 token = 0;
};

struct FxStmt {
  enum Kind : u8 { BLOCK, DECLARE, EXPRESSION, IF, FOR, WHILE, DO, RETURN, BREAK, CONTINUE, DISCARD, EMPTY };
  Kind kind = EMPTY;
  bool isStatic = false;  // [static] if: decided per program variant
  FxType type;            // DECLARE
  std::string name;       // DECLARE
  u32 arraySize = 0;      // DECLARE: an array of this many elements
  std::unique_ptr<FxExpr> expr;  // initial value, expression, condition or returned value
  std::vector<std::unique_ptr<FxStmt>> body;  // BLOCK: its statements; IF: then, else; loops: the body;
                                              // FOR: body, then the initial statements
  std::vector<std::unique_ptr<FxExpr>> steps;  // FOR
  u32 token = 0;
};

// A member of a buffer or structure, or a function parameter.
struct FxVariable {
  FxType type;
  std::string name;
  u32 arraySize = 0;
  std::string semantic;          // as written, with its index: "TEXCOORD1"
  std::unique_ptr<FxExpr> init;  // a buffer member's default
  u32 token = 0;
};

struct FxSetting {
  std::string key;
  std::string value;
  u32 token = 0;
};

struct FxPass {
  std::string name;
  std::string vertex;
  std::string fragment;
  u32 token = 0;
};

struct FxDecl {
  enum Kind : u8 { BUFFER, STRUCTURE, TEXTURE_2D, TEXTURE_CUBE, SAMPLER, LAYOUT, FUNCTION, TECHNIQUE };
  Kind kind = BUFFER;
  std::string name;
  u32 token = 0;
  std::vector<FxVariable> members;  // BUFFER, STRUCTURE; FUNCTION: the parameters
  std::vector<FxSetting> settings;  // SAMPLER; LAYOUT: element type and name
  FxType result;                    // FUNCTION
  std::string semantic;             // FUNCTION: of the returned value
  std::unique_ptr<FxStmt> body;     // FUNCTION
  std::vector<FxPass> passes;       // TECHNIQUE
};

class FxParser {
 public:
  explicit FxParser(const FxLexer& lexer) : mLexer(lexer), mTokens(lexer.tokens()) {}
  // False with a message ("file:line: ...") at the first error.
  bool parse(std::vector<FxDecl>* out, std::string* error);

  // Whether a name is one of the language's value types (float, int2,
  // float4x4, ...).
  static bool isValueType(const std::string& name);

 private:
  const FxToken& peek(u32 ahead = 0) const;
  const FxToken& next();
  bool accept(const char* punct);
  bool expect(const char* punct);
  bool expectName(std::string* name);
  bool fail(const std::string& message);
  bool failAt(u32 token, const std::string& message);
  bool isTypeName(const FxToken& t) const;

  bool declaration(std::vector<FxDecl>* out);
  bool members(FxDecl* d, bool defaults);
  bool variable(FxVariable* v, bool withSemantic, bool withDefault);
  bool function(FxDecl* d);
  bool technique(FxDecl* d);
  bool settings(FxDecl* d);
  bool layout(FxDecl* d);

  std::unique_ptr<FxStmt> statement();
  std::unique_ptr<FxStmt> block();
  std::unique_ptr<FxStmt> declarationStatement();
  std::unique_ptr<FxExpr> expression();
  std::unique_ptr<FxExpr> assignment();
  std::unique_ptr<FxExpr> ternary();
  std::unique_ptr<FxExpr> binary(u32 level);
  std::unique_ptr<FxExpr> unary();
  std::unique_ptr<FxExpr> postfix();
  std::unique_ptr<FxExpr> primary();
  std::unique_ptr<FxExpr> initialValue();
  bool arguments(FxExpr* call);

  const FxLexer& mLexer;
  const std::vector<FxToken>& mTokens;
  u32 mAt = 0;
  bool mFailed = false;
  std::string mError;
  std::vector<std::string> mStructures;
};

}  // namespace kxtools
