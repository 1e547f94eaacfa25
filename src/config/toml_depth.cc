// find_excess_nesting: one pass over the text that skips strings and comments
// and follows only what makes levels: the parts of headers and keys, and the
// brackets and braces of values.
#include "config/toml_depth.h"

#include <vector>

namespace vandrel {
namespace {

// The offset just past the string that starts at `at` (a quote): basic or
// literal, on one line or on several. An unterminated one-line string ends
// before its line feed, where the reader stops too.
std::size_t skip_string(std::string_view text, std::size_t at) {
  const char quote = text[at];
  const bool basic = quote == '"';
  const std::string_view triple = basic ? "\"\"\"" : "'''";
  const bool multi_line = text.substr(at, 3) == triple;
  std::size_t i = at + (multi_line ? 3 : 1);
  while (i < text.size()) {
    const char c = text[i];
    if (basic && c == '\\') {
      i += 2;
      continue;
    }
    if (!multi_line && c == '\n') return i;
    if (c == quote) {
      if (!multi_line) return i + 1;
      if (text.substr(i, 3) == triple) {
        // Up to two more quotes belong to the content.
        i += 3;
        for (int extra = 0; extra < 2 && i < text.size() && text[i] == quote;
             ++extra)
          ++i;
        return i;
      }
    }
    ++i;
  }
  return text.size();
}

}  // namespace

std::optional<std::size_t> find_excess_nesting(std::string_view text,
                                               std::size_t max_depth) {
  enum class Context {
    kKey,          // a key, up to its "="
    kHeader,       // a table header, up to its "]"
    kValue,        // a value
    kAfterHeader,  // the rest of a header's line
  };
  // An array or inline table of the current value, with the depth before it.
  struct Open {
    char bracket;
    std::size_t depth;
  };
  std::vector<Open> open;
  Context context = Context::kKey;
  bool line_start = true;        // nothing but blanks yet on this line
  std::size_t header_depth = 0;  // the levels of the last table header
  std::size_t depth = 0;

  // A byte order mark is no part of a line.
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      line_start = false;
      i = skip_string(text, i);
      continue;
    }
    if (c == '#') {
      i = text.find('\n', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (c == '\n') {
      // Arrays may go on over lines; anything else ends with its line.
      if (open.empty()) {
        context = Context::kKey;
        depth = header_depth;
      }
      line_start = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    const bool at_line_start = line_start;
    line_start = false;
    bool deeper = false;
    switch (context) {
      case Context::kKey:
        if (open.empty() && at_line_start && c == '[') {
          context = Context::kHeader;
          depth = 1;
          // An array of tables: the array is a level too.
          if (i + 1 < text.size() && text[i + 1] == '[') {
            ++depth;
            ++i;
          }
          deeper = true;
        } else if (c == '.') {
          ++depth;
          deeper = true;
        } else if (c == '=') {
          ++depth;
          deeper = true;
          context = Context::kValue;
        } else if (c == '}' && !open.empty()) {
          // An empty inline table, or one that ends after a comma.
          depth = open.back().depth;
          open.pop_back();
          context = Context::kValue;
        }
        break;
      case Context::kHeader:
        if (c == '.') {
          ++depth;
          deeper = true;
        } else if (c == ']') {
          header_depth = depth;
          context = Context::kAfterHeader;
        }
        break;
      case Context::kValue:
        if (c == '[' || c == '{') {
          open.push_back({c, depth});
          ++depth;
          deeper = true;
          if (c == '{') context = Context::kKey;
        } else if ((c == ']' || c == '}') && !open.empty()) {
          depth = open.back().depth;
          open.pop_back();
        } else if (c == ',' && !open.empty()) {
          depth = open.back().depth + 1;
          if (open.back().bracket == '{') context = Context::kKey;
        }
        break;
      case Context::kAfterHeader:
        break;
    }
    if (deeper && depth > max_depth) return i;
    ++i;
  }
  return std::nullopt;
}

}  // namespace vandrel
