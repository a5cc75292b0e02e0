#pragma once
// Text put into XML (the copy menu's SVG picture, a Moodle XML export): the
// five characters XML gives a meaning escaped, every other byte as it is.

#include <string>
#include <string_view>

namespace quorle {

inline void appendXmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
}

}  // namespace quorle
