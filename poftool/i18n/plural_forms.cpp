/*
 * Reads the C-like expression of a Plural-Forms header into a tree and computes from it which form
 * a count takes. ParsePluralForms cuts out the number of forms and the expression; Parser then
 * descends through one method per level of precedence, from Conditional down to Primary. The nodes
 * lie in one vector and refer to each other by index, with -1 for a failure. Once failed is set it
 * stays set, and the rule is refused. PluralForm runs Evaluate from the root.
 */
#include "poftool/i18n/plural_forms.h"

namespace {

// Conditional and Unary both count, so a pair of parentheses costs two levels: n inside 19 pairs
// parses, inside 20 it fails.
const int kMaxDepth = 40;
// Also bounds the recursion of Evaluate: a long "n+n+n" does not raise depth, yet its tree grows
// one level deeper with each operator.
const size_t kMaxNodes = 200;

struct Parser {
  // A reference, like nodes, so the text and the vector must outlive the parser.
  const std::string& s;
  size_t i = 0;
  int depth = 0;
  bool failed = false;
  std::vector<PluralRule::Node>& nodes;

  Parser(const std::string& text, std::vector<PluralRule::Node>& out) : s(text), nodes(out) {}

  void SkipSpace() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  // Steps over the token only when it matches, though the space before it is skipped either way. i
  // does not pass the end of s, where compare would throw.
  bool Take(const char* token) {
    SkipSpace();
    size_t n = 0;
    while (token[n]) ++n;
    if (s.compare(i, n, token) != 0) return false;
    // "<" is not the start of "<=", "!" not of "!=", "|" and "&" are doubled.
    i += n;
    return true;
  }
  bool Peek(const char* token) {
    size_t keep = i;
    bool found = Take(token);
    i = keep;
    return found;
  }
  // Children are added before their parent, so a node refers only to lower indices and the tree
  // has no cycles.
  int Add(PluralRule::Node node) {
    if (failed || nodes.size() >= kMaxNodes) {
      failed = true;
      return -1;
    }
    nodes.push_back(node);
    return static_cast<int>(nodes.size() - 1);
  }
  int Binary(char op, int a, int b) {
    PluralRule::Node node;
    node.op = op;
    node.a = a;
    node.b = b;
    return Add(node);
  }

  // Both branches are conditionals again, so "a ? 0 : b ? 1 : 2" groups to the right, as in C.
  int Conditional() {
    if (++depth > kMaxDepth) {
      failed = true;
      return -1;
    }
    int condition = Or();
    if (!failed && Take("?")) {
      int yes = Conditional();
      if (!Take(":")) failed = true;
      int no = failed ? -1 : Conditional();
      PluralRule::Node node;
      node.op = '?';
      node.a = condition, node.b = yes, node.c = no;
      condition = Add(node);
    }
    --depth;
    return failed ? -1 : condition;
  }
  int Or() {
    int left = And();
    while (!failed && Take("||")) left = Binary('|', left, And());
    return left;
  }
  int And() {
    int left = Equality();
    while (!failed && Take("&&")) left = Binary('&', left, Equality());
    return left;
  }
  int Equality() {
    int left = Relation();
    while (!failed) {
      // An operator is stored as a single character that Evaluate must know: '=' for "==", 'x' for
      // "!=", and further down 'l' for "<=" and 'g' for ">=".
      if (Take("==")) left = Binary('=', left, Relation());
      else if (Take("!=")) left = Binary('x', left, Relation());
      else break;
    }
    return left;
  }
  int Relation() {
    int left = Sum();
    while (!failed) {
      // The two-character operators are tried first; otherwise "<" would match the start of "<="
      // and leave a "=" that no operand begins with.
      if (Take("<=")) left = Binary('l', left, Sum());
      else if (Take(">=")) left = Binary('g', left, Sum());
      else if (Take("<")) left = Binary('<', left, Sum());
      else if (Take(">")) left = Binary('>', left, Sum());
      else break;
    }
    return left;
  }
  // Operators of one level group to the left: 10-3-2 becomes (10-3)-2, which is 5.
  int Sum() {
    int left = Product();
    while (!failed) {
      if (Take("+")) left = Binary('+', left, Product());
      else if (Take("-")) left = Binary('-', left, Product());
      else break;
    }
    return left;
  }
  int Product() {
    int left = Unary();
    while (!failed) {
      if (Take("*")) left = Binary('*', left, Unary());
      else if (Take("/")) left = Binary('/', left, Unary());
      else if (Take("%")) left = Binary('%', left, Unary());
      else break;
    }
    return left;
  }
  int Unary() {
    // Counted here as well because a run of "!" recurses without passing through Conditional.
    if (++depth > kMaxDepth) {
      failed = true;
      return -1;
    }
    int result = -1;
    if (!Peek("!=") && Take("!")) {
      PluralRule::Node node;
      node.op = '!';
      node.a = Unary();
      result = Add(node);
    } else {
      result = Primary();
    }
    --depth;
    return failed ? -1 : result;
  }
  int Primary() {
    SkipSpace();
    if (Take("(")) {
      int inner = Conditional();
      if (!Take(")")) failed = true;
      return failed ? -1 : inner;
    }
    if (i < s.size() && s[i] == 'n') {
      ++i;
      return Add(PluralRule::Node{});
    }
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      PluralRule::Node node;
      node.op = '#';
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Tested before each digit, so the number stays at or below 1000000009 and cannot wrap.
        if (node.number > 100000000) {
          failed = true;
          return -1;
        }
        node.number = node.number * 10 + static_cast<uint64_t>(s[i++] - '0');
      }
      return Add(node);
    }
    failed = true;
    return -1;
  }
};

// Computes as C does, in unsigned 64 bits, with 1 and 0 for true and false. For "n%10==1 &&
// n%100!=11 ? 0 : 1" a count of 21 gives 0, while 11 gives 1. The index must be a real node, which
// holds since a failed parse is refused.
uint64_t Evaluate(const PluralRule& rule, int index, uint64_t n) {
  const PluralRule::Node& node = rule.nodes[static_cast<size_t>(index)];
  switch (node.op) {
    case 'n': return n;
    case '#': return node.number;
    case '!': return Evaluate(rule, node.a, n) == 0;
    case '?': return Evaluate(rule, node.a, n) ? Evaluate(rule, node.b, n) : Evaluate(rule, node.c, n);
    case '|': return Evaluate(rule, node.a, n) || Evaluate(rule, node.b, n);
    case '&': return Evaluate(rule, node.a, n) && Evaluate(rule, node.b, n);
    default: break;
  }
  uint64_t a = Evaluate(rule, node.a, n);
  uint64_t b = Evaluate(rule, node.b, n);
  switch (node.op) {
    case '=': return a == b;
    case 'x': return a != b;
    case '<': return a < b;
    case '>': return a > b;
    case 'l': return a <= b;
    case 'g': return a >= b;
    case '+': return a + b;
    // Wraps below zero: "n-1" for 0 is the largest 64-bit number, which FindPluralTranslation
    // rejects as a form.
    case '-': return a - b;
    case '*': return a * b;
    // A zero divisor depends on the count and cannot be ruled out at parsing, so it gives 0
    // instead of a crash.
    case '/': return b == 0 ? 0 : a / b;
    case '%': return b == 0 ? 0 : a % b;
    default: return 0;
  }
}

}  // namespace

bool ParsePluralForms(const std::string& line, PluralRule& out) {
  size_t forms = line.find("nplurals=");
  // The search starts behind "nplurals=", so the two fields must come in that order.
  size_t plural = line.find("plural=", forms == std::string::npos ? 0 : forms + 9);
  if (forms == std::string::npos || plural == std::string::npos) return false;
  unsigned count = 0;
  size_t i = forms + 9;
  // Stops once count reaches 100, long before it could overflow; 1 to 99 forms are accepted.
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && count < 100)
    count = count * 10 + static_cast<unsigned>(line[i++] - '0');
  if (count == 0 || count >= 100) return false;
  size_t end = line.find(';', plural);
  // From "nplurals=2; plural=(n != 1);" this takes "(n != 1)". Without a ';' it runs to the end of
  // the line.
  std::string expression = line.substr(plural + 7, end == std::string::npos ? std::string::npos : end - plural - 7);
  PluralRule rule;
  rule.forms = count;
  Parser parser(expression, rule.nodes);
  rule.root = parser.Conditional();
  parser.SkipSpace();
  // The whole expression must be used up, so "n 2" is refused although "n" alone parses.
  if (parser.failed || rule.root < 0 || parser.i != expression.size()) return false;
  out = rule;
  return true;
}

uint64_t PluralForm(const PluralRule& rule, uint64_t n) {
  // Without a parsed expression the English rule holds: form 0 for 1, form 1 for other counts.
  if (rule.root < 0) return n != 1;
  // The result is not limited to rule.forms, so the caller must check it before using it as an
  // index.
  return Evaluate(rule, rule.root, n);
}
