#pragma once
// XML of someone else's making, read node by node through expat (xlsx's
// parts, Moodle XML): expat's events, parsed a piece at a time and handed
// out one by one, so that what is held at once is one piece's events. An
// element always ends with an end node, empty or not; the text between two
// tags is one text node (CDATA sections included).
//
// No document type is taken: the first one stops the parser and the XML
// counts as failed, so no entity is declared or expanded (only the five
// predefined ones and character references are), no parameter entity is
// read and nothing outside the XML is ever loaded (expat never loads an
// external entity itself). The parser writes nothing anywhere.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XML_ParserStruct;

namespace quorle::tools::formats {

class XmlNodes {
 public:
  // The XML is kept by reference. utf8: the bytes are UTF-8 whatever the XML
  // declaration says (they were made so); else the declaration's encoding.
  explicit XmlNodes(std::string_view xml, bool utf8 = false);
  ~XmlNodes();
  XmlNodes(const XmlNodes&) = delete;
  XmlNodes& operator=(const XmlNodes&) = delete;

  // The next node; false at the end, or when the XML is not well-formed or
  // has a document type (failed() tells which; failedAt() where).
  bool next();
  bool failed() const { return failed_; }
  // Where in the XML parsing stopped when it failed (a byte offset).
  std::size_t failedAt() const { return failedAt_; }
  bool isStart(std::string_view name) const;
  bool isEnd(std::string_view name) const;
  bool isText() const;
  // The current start's local name (without its prefix).
  std::string_view name() const;
  // A text node's characters.
  std::string_view value() const;
  // Where the current node begins in the XML (a byte offset).
  std::size_t offset() const;
  // The start's attribute of that local name (whatever its prefix), or
  // nothing.
  std::optional<std::string> attribute(std::string_view name) const;

 private:
  struct Node {
    enum class Kind { Start, End, Text } kind;
    std::string name;  // local: without its prefix
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t offset = 0;
  };
  struct ParserFree {
    void operator()(XML_ParserStruct* p) const;
  };
  static constexpr std::size_t kPiece = 65536;

  const Node& current() const { return nodes_.front(); }
  std::size_t byteIndex() const;
  static void onStart(void* data, const char* name, const char** attributes);
  static void onEnd(void* data, const char* name);
  static void onText(void* data, const char* text, int length);
  static void onDoctype(void* data, const char*, const char*, const char*, int);
  void feed();

  std::string_view xml_;
  std::size_t at_ = 0;
  std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
  std::deque<Node> nodes_;
  bool started_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::size_t failedAt_ = 0;
};

}  // namespace quorle::tools::formats
