// The text of an html fragment as a learning platform shows it, made plain
// (format_parts.h: htmlToPlain, joinedLines). No Debian library is taken
// for this: libxml2's html parser brings ICU, which the tools' bounded
// address space cannot take (tools/xlsx_format.cpp), and what is needed is
// small: tags dropped, entities decoded, blanks collapsed as a browser
// collapses them.

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

#include "tools/format_parts.h"

namespace quorle::tools::formats {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

void appendUtf8(std::string& out, unsigned value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

// The named entities an html editor writes; &nbsp; is a blank (a set's
// text has no other).
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kEntities = {{
    {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
    {"yen", "¥"}, {"copy", "©"}, {"reg", "®"}, {"times", "×"}, {"divide", "÷"},
    {"hellip", "…"}, {"mdash", "—"}, {"ndash", "–"}, {"laquo", "«"}, {"raquo", "»"},
}};

// The elements that begin or end a line where a browser shows them.
bool breaksLine(std::string_view tag) {
  static constexpr std::array<std::string_view, 16> kBlocks = {
      "br", "p", "div", "li", "ul", "ol", "tr", "table", "h1", "h2", "h3", "h4", "h5", "h6",
      "blockquote", "pre"};
  return std::find(kBlocks.begin(), kBlocks.end(), tag) != kBlocks.end();
}

}  // namespace

PlainText htmlToPlain(std::string_view html) {
  PlainText out;
  std::string& text = out.text;
  bool blank = false;      // a blank is owed before the next character
  bool lineBreak = false;  // and it stands for a line break
  const auto put = [&](std::string_view characters) {
    if (blank && !text.empty()) {
      text += ' ';
      if (lineBreak) out.joined = true;
    }
    blank = lineBreak = false;
    text += characters;
  };
  for (std::size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) end = html.size();
      if (html.compare(i, 4, "<!--") == 0) {
        const std::size_t close = html.find("-->", i + 4);
        end = close == std::string_view::npos ? html.size() : close + 2;
      }
      std::size_t n = i + 1;
      if (n < html.size() && html[n] == '/') ++n;
      std::string tag;
      while (n < end && std::isalnum(static_cast<unsigned char>(html[n])))
        tag += static_cast<char>(std::tolower(static_cast<unsigned char>(html[n++])));
      if (breaksLine(tag)) {
        blank = true;
        lineBreak = true;
      }
      i = end + 1;
      continue;
    }
    if (isSpace(c)) {
      blank = true;
      ++i;
      continue;
    }
    if (c == '&') {
      const std::size_t semicolon = html.find(';', i);
      if (semicolon != std::string_view::npos && semicolon - i <= 10) {
        const std::string_view name = html.substr(i + 1, semicolon - i - 1);
        unsigned value = 0;
        bool numeric = false;
        if (name.size() > 1 && name[0] == '#') {
          const bool hex = name[1] == 'x' || name[1] == 'X';
          const std::string_view digits = name.substr(hex ? 2 : 1);
          const auto [p, ec] =
              std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
          numeric = ec == std::errc() && p == digits.data() + digits.size() && !digits.empty() &&
                    value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        }
        if (numeric) {
          std::string character;
          appendUtf8(character, value == 0xA0 ? ' ' : value);
          if (character == " ") blank = true;
          else put(character);
          i = semicolon + 1;
          continue;
        }
        const auto known = std::find_if(kEntities.begin(), kEntities.end(),
                                        [&](const auto& e) { return e.first == name; });
        if (known != kEntities.end()) {
          if (known->second == " ") blank = true;
          else put(known->second);
          i = semicolon + 1;
          continue;
        }
      }
    }
    const std::size_t start = i++;
    while (i < html.size() && (static_cast<unsigned char>(html[i]) & 0xC0) == 0x80) ++i;
    put(html.substr(start, i - start));
  }
  return out;
}

PlainText joinedLines(std::string_view text) {
  PlainText out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      out.text += c;
      continue;
    }
    // The line break, with the blanks around it, one blank.
    while (!out.text.empty() && (out.text.back() == ' ' || out.text.back() == '\t'))
      out.text.pop_back();
    while (i + 1 < text.size() && isSpace(text[i + 1])) ++i;
    out.text += ' ';
    out.joined = true;
  }
  return out;
}

}  // namespace quorle::tools::formats
