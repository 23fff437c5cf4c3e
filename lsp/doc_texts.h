// What the sysop's guide to scripts says of each keyword, inline code, variable and named key,
// taken from the guide at build time (make_doc_texts.cpp), for the language service's hovers and
// completions. Texts are Markdown in UTF-8, as the guide writes them.
#pragma once

#include <span>
#include <string_view>

struct DocKeyword {
  const char* name;        // as the keyword table spells it
  const char* parameters;  // the guide's table: its parameters ("key", "\"text\"", ...)
  const char* belongs;     // "option", "task" or "" (the whole script)
  const char* summary;     // the table's "what it does"
  const char* paragraph;   // the guide's paragraph on it
};
struct DocCode {
  const char* code;  // the code character, UTF-8 (byte 252 is "ⁿ", 253 "²")
  const char* paragraph;
};
struct DocVariable {
  const char* name;  // "NAME", "CURFILEAREA#", "%NAME" (an environment variable), ...
  const char* meaning;
};
struct DocKey {
  const char* name;  // "Escape", "Up", ...
  int number;        // the key's number, as #number writes it
};

std::span<const DocVariable> doc_variables();
std::span<const DocKey> doc_keys();

// The entry for a keyword (as the table spells it), a code (UTF-8), a variable (any letter
// case) or a key number; nullptr when the guide has none.
const DocKeyword* doc_keyword(std::string_view name);
const DocCode* doc_code(std::string_view code);
const DocVariable* doc_variable(std::string_view name);
const DocKey* doc_key(int number);
