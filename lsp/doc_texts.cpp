#include "lsp/doc_texts.h"

#include <strings.h>

#include <string>

namespace {
#include "doc_texts.inc"
}  // namespace

std::span<const DocVariable> doc_variables() {
  return doc_variable_table;
}
std::span<const DocKey> doc_keys() {
  return doc_key_table;
}

const DocKeyword* doc_keyword(std::string_view name) {
  for (const DocKeyword& k : doc_keyword_table)
    if (name == k.name) return &k;
  return nullptr;
}

const DocCode* doc_code(std::string_view code) {
  for (const DocCode& c : doc_code_table)
    if (code == c.code) return &c;
  return nullptr;
}

const DocVariable* doc_variable(std::string_view name) {
  const std::string n(name);
  for (const DocVariable& v : doc_variable_table)
    if (strcasecmp(n.c_str(), v.name) == 0) return &v;
  return nullptr;
}

const DocKey* doc_key(int number) {
  for (const DocKey& k : doc_key_table)
    if (k.number == number) return &k;
  return nullptr;
}
