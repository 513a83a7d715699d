// The plural rule of a catalogue, from its header's Plural-Forms line
// ("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : ...);"): the C
// expression gettext defines over n (?:, ||, &&, ==, !=, <, >, <=, >=,
// +, -, *, /, %, !, parentheses, numbers), parsed once into a small tree
// with its depth and size bounded. A catalogue is untrusted text: division
// by zero gives 0, and a form number past nplurals is the caller's to
// refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PluralRule {
  struct Node {
    char op = 'n';  // 'n', '#' (number), '!', '?', or the operator: "|&=!<>g l+-*/%" (g: >=, l: <=, x: !=)
    uint64_t number = 0;
    int a = -1, b = -1, c = -1;  // operands, as indices into nodes
  };
  unsigned forms = 2;
  std::vector<Node> nodes;
  int root = -1;  // -1: the rule of English (n != 1)
};

// The rule of a header line "nplurals=N; plural=EXPR;", or false.
bool ParsePluralForms(const std::string& line, PluralRule& out);
// The form for the count n (may be >= rule.forms when the rule is odd).
uint64_t PluralForm(const PluralRule& rule, uint64_t n);
