/*
 * Turns the token list into declarations by recursive descent: parse() repeats declaration() until
 * END, and function bodies go through block() and statement() down to the expression methods. They
 * share one position, mAt, which moves forward through the tokens without backtracking. A parsing
 * method that fails returns false or null once fail() or failAt() has recorded the message, and
 * its callers pass the failure straight up. Names are not resolved here beyond knowing which words
 * are types, for which declaration() collects structure names in mStructures.
 */
#include "tools/shaders/FxParser.h"

#include <algorithm>
#include <cstring>

namespace kxtools {

namespace {

// Binary operators by level, loosest first.
const char* const kLevels[][4] = {
    {"||", nullptr}, {"&&", nullptr}, {"==", "!=", nullptr}, {"<", ">", "<=", ">="}, {"+", "-", nullptr},
    {"*", "/", nullptr},
};
constexpr u32 LEVEL_COUNT = sizeof kLevels / sizeof kLevels[0];

bool isAssignment(const FxToken& t) {
  return t.kind == FxToken::PUNCT && (t.text == "=" || t.text == "+=" || t.text == "-=" || t.text == "*=" ||
                                      t.text == "/=");
}

}  // namespace

// A type is a base word, alone or followed by one size or by two joined with 'x', each from 1 to
// 4. "float3x4" leaves "3x4" and passes; "float5" and "floats" leave a rest that fits neither form
// and fail.
bool FxParser::isValueType(const std::string& name) {
  static const char* const kBases[] = {"float", "half", "fixed", "int", "uint", "bool"};
  for (const char* base : kBases) {
    const size_t n = std::strlen(base);
    if (name.compare(0, n, base) != 0) continue;
    const std::string rest = name.substr(n);
    if (rest.empty()) return true;
    auto dim = [](char c) { return c >= '1' && c <= '4'; };
    if (rest.size() == 1 && dim(rest[0])) return true;
    if (rest.size() == 3 && dim(rest[0]) && rest[1] == 'x' && dim(rest[2])) return true;
  }
  return false;
}

// Looking past the end yields the last token, which is END after a successful read, so lookahead
// needs no bounds check. The list must not be empty, since size() - 1 would wrap.
const FxToken& FxParser::peek(u32 ahead) const {
  const size_t i = std::min<size_t>(mAt + ahead, mTokens.size() - 1);
  return mTokens[i];
}

// Stays on the last token once there, so repeated calls at the end keep returning END. The
// reference points into the token list and is unaffected by the move; declaration() relies on this
// when it compares t after next().
const FxToken& FxParser::next() {
  const FxToken& t = peek();
  if (mAt + 1 < mTokens.size()) ++mAt;
  return t;
}

bool FxParser::accept(const char* punct) {
  if (!peek().is(punct)) return false;
  next();
  return true;
}

bool FxParser::fail(const std::string& message) { return failAt(mAt, message); }

// Later messages are ignored, so the first place where an error was seen is the one reported.
// Returning false lets a caller fail and return in one statement.
bool FxParser::failAt(u32 token, const std::string& message) {
  if (!mFailed) {
    mFailed = true;
    mError = mLexer.where(mTokens[std::min<size_t>(token, mTokens.size() - 1)]) + ": " + message;
  }
  return false;
}

bool FxParser::expect(const char* punct) {
  if (accept(punct)) return true;
  const FxToken& t = peek();
  return fail(std::string("expected '") + punct + "' but found " +
              (t.kind == FxToken::END ? std::string("the end of the text") : "'" + t.text + "'"));
}

bool FxParser::expectName(std::string* name) {
  if (peek().kind != FxToken::NAME) return fail("expected a name but found '" + peek().text + "'");
  *name = next().text;
  return true;
}

// A structure's name counts as a type from the end of its declaration on, so a structure must be
// written before its uses and cannot contain itself.
bool FxParser::isTypeName(const FxToken& t) const {
  if (t.kind != FxToken::NAME) return false;
  if (isValueType(t.text) || t.text == "void") return true;
  return std::find(mStructures.begin(), mStructures.end(), t.text) != mStructures.end();
}

// Declarations finished before an error stay in out, so out is complete only when this returns
// true.
bool FxParser::parse(std::vector<FxDecl>* out, std::string* error) {
  mAt = 0;
  mFailed = false;
  while (peek().kind != FxToken::END && !mFailed)
    if (!declaration(out)) break;
  if (mFailed) *error = mError;
  return !mFailed;
}

bool FxParser::declaration(std::vector<FxDecl>* out) {
  FxDecl d;
  d.token = mAt;
  const FxToken& t = peek();
  if (t.isName("cbuffer")) {
    next();
    d.kind = FxDecl::BUFFER;
    if (!expectName(&d.name) || !members(&d, true)) return false;
    // The ';' after the closing brace is optional here, as it is for layouts and techniques; a
    // struct requires it.
    accept(";");
  } else if (t.isName("struct")) {
    next();
    d.kind = FxDecl::STRUCTURE;
    if (!expectName(&d.name) || !members(&d, false) || !expect(";")) return false;
    mStructures.push_back(d.name);
  } else if (t.isName("Texture2D") || t.isName("TextureCube")) {
    next();
    d.kind = t.text == "Texture2D" ? FxDecl::TEXTURE_2D : FxDecl::TEXTURE_CUBE;
    if (!expectName(&d.name) || !expect(";")) return false;
  } else if (t.isName("SamplerState")) {
    next();
    d.kind = FxDecl::SAMPLER;
    if (!expectName(&d.name)) return false;
    if (peek().is("{") && !settings(&d)) return false;
    if (!expect(";")) return false;
  } else if (t.isName("InputLayout")) {
    next();
    d.kind = FxDecl::LAYOUT;
    if (!expectName(&d.name) || !layout(&d)) return false;
    accept(";");
  } else if (t.isName("technique")) {
    next();
    d.kind = FxDecl::TECHNIQUE;
    if (!expectName(&d.name) || !technique(&d)) return false;
    accept(";");
  } else if (isTypeName(t)) {
    d.kind = FxDecl::FUNCTION;
    if (!function(&d)) return false;
  } else {
    return fail("'" + t.text + "' does not begin a declaration");
  }
  out->push_back(std::move(d));
  return true;
}

// Reads type, name, [size], semantic and default in that order; the flags say which of the last
// two the caller allows. A part that is not allowed stays unread, so the caller's next expect()
// rejects it.
bool FxParser::variable(FxVariable* v, bool withSemantic, bool withDefault) {
  v->token = mAt;
  if (!isTypeName(peek())) return fail("expected a type but found '" + peek().text + "'");
  v->type = FxType{next().text, v->token};
  if (!expectName(&v->name)) return false;
  if (accept("[")) {
    if (peek().kind != FxToken::INT) return fail("an array size is a whole number");
    v->arraySize = u32(std::stoul(next().text));
    if (v->arraySize < 2) return fail("an array has at least two elements");
    if (!expect("]")) return false;
  }
  if (withSemantic && accept(":") && !expectName(&v->semantic)) return false;
  if (withDefault && accept("=")) {
    v->init = initialValue();
    if (!v->init) return false;
  }
  return true;
}

// One flag picks between two forms: with defaults (buffers) a member may have "= value" but no
// semantic, without (structures) a semantic but no default.
bool FxParser::members(FxDecl* d, bool defaults) {
  if (!expect("{")) return false;
  while (!accept("}")) {
    if (peek().kind == FxToken::END) return fail("a declaration is not closed");
    FxVariable v;
    if (!variable(&v, !defaults, defaults) || !expect(";")) return false;
    d->members.push_back(std::move(v));
  }
  return true;
}

bool FxParser::function(FxDecl* d) {
  // Braces evaluate from left to right, so mAt has already moved past the type when it is read,
  // and mAt - 1 is the type's own token.
  d->result = FxType{next().text, mAt - 1};
  if (!expectName(&d->name) || !expect("(")) return false;
  if (!peek().is(")")) {
    do {
      FxVariable v;
      if (!variable(&v, true, false)) return false;
      d->members.push_back(std::move(v));
    } while (accept(","));
  }
  if (!expect(")")) return false;
  if (accept(":") && !expectName(&d->semantic)) return false;
  if (!peek().is("{")) return fail("a function's body begins with '{'");
  d->body = block();
  return d->body != nullptr;
}

bool FxParser::settings(FxDecl* d) {
  if (!expect("{")) return false;
  while (!accept("}")) {
    FxSetting s;
    s.token = mAt;
    if (!expectName(&s.key) || !expect("=")) return false;
    const FxToken& v = next();
    if (v.kind != FxToken::NAME && v.kind != FxToken::INT && v.kind != FxToken::FLOAT)
      return failAt(mAt - 1, "a setting's value is a name or a number");
    s.value = v.text;
    if (!expect(";")) return false;
    d->settings.push_back(std::move(s));
  }
  return true;
}

bool FxParser::layout(FxDecl* d) {
  if (!expect("{")) return false;
  while (!accept("}")) {
    FxSetting s;
    s.token = mAt;
    if (!expectName(&s.key) || !expectName(&s.value) || !expect(";")) return false;
    d->settings.push_back(std::move(s));
  }
  return true;
}

bool FxParser::technique(FxDecl* d) {
  if (!expect("{")) return false;
  while (!accept("}")) {
    FxPass p;
    p.token = mAt;
    if (!peek().isName("pass")) return fail("a technique holds passes");
    next();
    if (!expectName(&p.name) || !expect("{")) return false;
    while (!accept("}")) {
      std::string key, value;
      // Kept because the whole assignment is already consumed when an unknown key is found, and
      // the message should point at the key.
      const u32 at = mAt;
      if (!expectName(&key) || !expect("=") || !expectName(&value) || !expect(";")) return false;
      if (key == "VertexShader")
        p.vertex = value;
      else if (key == "PixelShader")
        p.fragment = value;
      else
        return failAt(at, "a pass names its VertexShader and PixelShader, not '" + key + "'");
    }
    if (p.vertex.empty() || p.fragment.empty()) return failAt(p.token, "a pass needs a VertexShader and a PixelShader");
    d->passes.push_back(std::move(p));
  }
  if (d->passes.empty()) return fail("a technique without passes");
  return true;
}

// ------------------------------------------------------------------ statements

std::unique_ptr<FxStmt> FxParser::block() {
  auto s = std::make_unique<FxStmt>();
  s->kind = FxStmt::BLOCK;
  s->token = mAt;
  if (!expect("{")) return nullptr;
  while (!accept("}")) {
    if (peek().kind == FxToken::END) {
      fail("a block is not closed");
      return nullptr;
    }
    auto child = statement();
    if (!child) return nullptr;
    s->body.push_back(std::move(child));
  }
  return s;
}

std::unique_ptr<FxStmt> FxParser::declarationStatement() {
  // Stops before the ';', which statement() and the for header each check themselves. One variable
  // is read per declaration, so "float a, b;" fails at the comma.
  auto s = std::make_unique<FxStmt>();
  s->kind = FxStmt::DECLARE;
  s->token = mAt;
  s->type = FxType{next().text, s->token};
  if (!expectName(&s->name)) return nullptr;
  if (accept("[")) {
    if (peek().kind != FxToken::INT) {
      fail("an array size is a whole number");
      return nullptr;
    }
    s->arraySize = u32(std::stoul(next().text));
    if (!expect("]")) return nullptr;
  }
  if (accept("=")) {
    s->expr = expression();
    if (!s->expr) return nullptr;
  }
  return s;
}

std::unique_ptr<FxStmt> FxParser::statement() {
  // Taken before the attribute is read, so a [static] if carries the position of its '['.
  const u32 at = mAt;
  auto made = [&](FxStmt::Kind kind) {
    auto s = std::make_unique<FxStmt>();
    s->kind = kind;
    s->token = at;
    return s;
  };
  bool isStatic = false;
  if (peek().is("[")) {
    next();
    if (!peek().isName("static")) {
      fail("the only attribute is [static]");
      return nullptr;
    }
    next();
    if (!expect("]")) return nullptr;
    if (!peek().isName("if")) {
      fail("[static] stands before an if");
      return nullptr;
    }
    isStatic = true;
  }
  const FxToken& t = peek();
  if (t.is("{")) return block();
  if (t.is(";")) {
    next();
    return made(FxStmt::EMPTY);
  }
  if (t.isName("if")) {
    next();
    auto s = made(FxStmt::IF);
    s->isStatic = isStatic;
    if (!expect("(")) return nullptr;
    s->expr = expression();
    if (!s->expr || !expect(")")) return nullptr;
    // An inner if takes a following else before this one looks for it, so an else belongs to the
    // nearest if. body[0] is the branch for a true condition, and body[1] exists only when there
    // is an else.
    auto then = statement();
    if (!then) return nullptr;
    s->body.push_back(std::move(then));
    if (peek().isName("else")) {
      next();
      auto otherwise = statement();
      if (!otherwise) return nullptr;
      s->body.push_back(std::move(otherwise));
    }
    return s;
  }
  if (t.isName("for")) {
    next();
    auto s = made(FxStmt::FOR);
    if (!expect("(")) return nullptr;
    // Held back until the loop body is read, because that must be body[0]; the initializer, if
    // there is one, follows as body[1].
    std::vector<std::unique_ptr<FxStmt>> inits;
    if (!peek().is(";")) {
      if (isTypeName(peek())) {
        auto d = declarationStatement();
        if (!d) return nullptr;
        inits.push_back(std::move(d));
      } else {
        auto e = made(FxStmt::EXPRESSION);
        e->expr = expression();
        if (!e->expr) return nullptr;
        inits.push_back(std::move(e));
      }
    }
    if (!expect(";")) return nullptr;
    if (!peek().is(";")) {
      s->expr = expression();
      if (!s->expr) return nullptr;
    }
    if (!expect(";")) return nullptr;
    if (!peek().is(")")) {
      do {
        auto e = expression();
        if (!e) return nullptr;
        s->steps.push_back(std::move(e));
      } while (accept(","));
    }
    if (!expect(")")) return nullptr;
    auto body = statement();
    if (!body) return nullptr;
    s->body.push_back(std::move(body));
    for (auto& i : inits) s->body.push_back(std::move(i));
    return s;
  }
  if (t.isName("while")) {
    next();
    auto s = made(FxStmt::WHILE);
    if (!expect("(")) return nullptr;
    s->expr = expression();
    if (!s->expr || !expect(")")) return nullptr;
    auto body = statement();
    if (!body) return nullptr;
    s->body.push_back(std::move(body));
    return s;
  }
  if (t.isName("do")) {
    next();
    auto s = made(FxStmt::DO);
    auto body = statement();
    if (!body) return nullptr;
    s->body.push_back(std::move(body));
    if (!peek().isName("while")) {
      fail("do wants its while");
      return nullptr;
    }
    next();
    if (!expect("(")) return nullptr;
    s->expr = expression();
    if (!s->expr || !expect(")") || !expect(";")) return nullptr;
    return s;
  }
  if (t.isName("return")) {
    next();
    auto s = made(FxStmt::RETURN);
    if (!peek().is(";")) {
      s->expr = expression();
      if (!s->expr) return nullptr;
    }
    if (!expect(";")) return nullptr;
    return s;
  }
  for (const auto& [word, kind] : {std::pair{"break", FxStmt::BREAK}, std::pair{"continue", FxStmt::CONTINUE},
                                   std::pair{"discard", FxStmt::DISCARD}}) {
    if (t.isName(word)) {
      next();
      if (!expect(";")) return nullptr;
      return made(kind);
    }
  }
  // The second token separates a declaration from an expression that begins with a type: "float3
  // n" is a declaration, while "float3(1, 0, 0)" has '(' next and is read as a constructor call.
  if (isTypeName(t) && peek(1).kind == FxToken::NAME) {
    auto d = declarationStatement();
    if (!d || !expect(";")) return nullptr;
    return d;
  }
  auto s = made(FxStmt::EXPRESSION);
  s->expr = expression();
  if (!s->expr || !expect(";")) return nullptr;
  return s;
}

// ------------------------------------------------------------------ expressions

std::unique_ptr<FxExpr> FxParser::expression() { return assignment(); }

// Recursing for the right side groups from the right: a = b = c becomes a = (b = c). The left side
// may be whatever ternary() accepts; whether it can be stored to is not checked here.
std::unique_ptr<FxExpr> FxParser::assignment() {
  auto left = ternary();
  if (!left) return nullptr;
  if (!isAssignment(peek())) return left;
  auto e = std::make_unique<FxExpr>();
  e->kind = FxExpr::ASSIGN;
  e->token = mAt;
  e->text = next().text;
  auto right = assignment();
  if (!right) return nullptr;
  e->args.push_back(std::move(left));
  e->args.push_back(std::move(right));
  return e;
}

std::unique_ptr<FxExpr> FxParser::ternary() {
  auto c = binary(0);
  if (!c || !peek().is("?")) return c;
  auto e = std::make_unique<FxExpr>();
  e->kind = FxExpr::TERNARY;
  e->token = mAt;
  next();
  // Both branches go through assignment(), so nested choices group to the right: a ? b : c ? d : e
  // is a ? b : (c ? d : e). args holds the condition, the true value and the false value in that
  // order.
  auto a = assignment();
  if (!a || !expect(":")) return nullptr;
  auto b = assignment();
  if (!b) return nullptr;
  e->args.push_back(std::move(c));
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

// Each level parses its operands one level tighter, and past the last level comes unary(). For a +
// b * c the '+' level reads a, then asks the '*' level for its right side and gets b * c whole.
std::unique_ptr<FxExpr> FxParser::binary(u32 level) {
  if (level >= LEVEL_COUNT) return unary();
  auto left = binary(level + 1);
  if (!left) return nullptr;
  for (;;) {
    const FxToken& t = peek();
    bool matches = false;
    for (const char* op : kLevels[level])
      if (op && t.is(op)) matches = true;
    if (!matches) return left;
    auto e = std::make_unique<FxExpr>();
    e->kind = FxExpr::BINARY;
    e->token = mAt;
    e->text = next().text;
    auto right = binary(level + 1);
    if (!right) return nullptr;
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    // The finished node becomes the left operand of the next one, so a - b - c is (a - b) - c.
    left = std::move(e);
  }
}

// Signs are not part of number tokens, so -2 is a UNARY node over 2. The operand recurses, which
// allows !!a, and postfix parts bind tighter: -a.x negates a.x. The lexer joins "--", so --a is a
// decrement, not two negations.
std::unique_ptr<FxExpr> FxParser::unary() {
  const FxToken& t = peek();
  if (t.is("-") || t.is("!") || t.is("+") || t.is("++") || t.is("--")) {
    auto e = std::make_unique<FxExpr>();
    e->kind = FxExpr::UNARY;
    e->token = mAt;
    e->text = next().text;
    auto operand = unary();
    if (!operand) return nullptr;
    e->args.push_back(std::move(operand));
    return e;
  }
  return postfix();
}

// Appends to args without clearing them, since a METHOD node already holds its object there. A
// comma must be followed by another argument, so f(a,) is an error.
bool FxParser::arguments(FxExpr* call) {
  if (!expect("(")) return false;
  if (accept(")")) return true;
  do {
    auto a = assignment();
    if (!a) return false;
    call->args.push_back(std::move(a));
  } while (accept(","));
  return expect(")");
}

std::unique_ptr<FxExpr> FxParser::postfix() {
  auto e = primary();
  while (e) {
    const FxToken& t = peek();
    if (t.is(".")) {
      next();
      auto m = std::make_unique<FxExpr>();
      m->token = mAt;
      if (!expectName(&m->text)) return nullptr;
      // The object goes in before the arguments are read, so args[0] is the object and a method's
      // own arguments start at args[1].
      m->args.push_back(std::move(e));
      if (peek().is("(")) {
        m->kind = FxExpr::METHOD;
        if (!arguments(m.get())) return nullptr;
      } else {
        m->kind = FxExpr::MEMBER;
      }
      e = std::move(m);
    } else if (t.is("[")) {
      auto i = std::make_unique<FxExpr>();
      i->kind = FxExpr::INDEX;
      i->token = mAt;
      next();
      auto index = expression();
      if (!index || !expect("]")) return nullptr;
      i->args.push_back(std::move(e));
      i->args.push_back(std::move(index));
      e = std::move(i);
    } else if (t.is("++") || t.is("--")) {
      auto p = std::make_unique<FxExpr>();
      p->kind = FxExpr::POSTFIX;
      p->token = mAt;
      p->text = next().text;
      p->args.push_back(std::move(e));
      e = std::move(p);
    } else {
      break;
    }
  }
  return e;
}

std::unique_ptr<FxExpr> FxParser::primary() {
  auto e = std::make_unique<FxExpr>();
  e->token = mAt;
  const FxToken& t = peek();
  switch (t.kind) {
    case FxToken::INT: e->kind = FxExpr::INT; e->text = next().text; return e;
    case FxToken::FLOAT: e->kind = FxExpr::FLOAT; e->text = next().text; return e;
    case FxToken::NAME:
      e->text = next().text;
      if (e->text == "true" || e->text == "false") {
        e->kind = FxExpr::BOOL;
        return e;
      }
      if (peek().is("(")) {
        e->kind = FxExpr::CALL;
        if (!arguments(e.get())) return nullptr;
        return e;
      }
      e->kind = FxExpr::NAME;
      return e;
    case FxToken::PUNCT:
      // Parentheses leave no node of their own; the grouping survives in the shape of the tree.
      // There is no cast form: (float)x reads float as a name in parentheses and then fails at x.
      if (t.is("(")) {
        next();
        auto inner = expression();
        if (!inner || !expect(")")) return nullptr;
        return inner;
      }
      break;
    default: break;
  }
  fail(t.kind == FxToken::END ? "the text ends inside an expression" : "'" + t.text + "' does not begin a value");
  return nullptr;
}

// A default: a value, or a brace list of values for an array.
std::unique_ptr<FxExpr> FxParser::initialValue() {
  // Lists may nest and may be empty, but after a comma another value must follow, so {1, 2,} fails
  // at the closing brace.
  if (!peek().is("{")) return assignment();
  auto e = std::make_unique<FxExpr>();
  e->kind = FxExpr::LIST;
  e->token = mAt;
  next();
  if (!accept("}")) {
    do {
      auto v = initialValue();
      if (!v) return nullptr;
      e->args.push_back(std::move(v));
    } while (accept(","));
    if (!expect("}")) return nullptr;
  }
  return e;
}

}  // namespace kxtools
