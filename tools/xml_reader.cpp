#include "tools/xml_reader.h"

#include <expat.h>

#include <algorithm>

namespace quorle::tools::formats {
namespace {

std::string localName(const XML_Char* name) {
  const std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return std::string(colon == std::string_view::npos ? n : n.substr(colon + 1));
}

}  // namespace

void XmlNodes::ParserFree::operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }

XmlNodes::XmlNodes(std::string_view xml, bool utf8)
    : xml_(xml), parser_(XML_ParserCreate(utf8 ? "UTF-8" : nullptr)) {
  if (!parser_) {
    failed_ = true;
    return;
  }
  XML_Parser p = parser_.get();
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, onStart, onEnd);
  XML_SetCharacterDataHandler(p, onText);
  // No document type: no entity is declared, none expanded, and nothing
  // outside the XML (expat never loads an external entity itself).
  XML_SetStartDoctypeDeclHandler(p, onDoctype);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlNodes::~XmlNodes() = default;

bool XmlNodes::next() {
  if (started_ && !nodes_.empty()) nodes_.pop_front();
  started_ = true;
  while (nodes_.empty()) {
    if (failed_ || done_) return false;
    feed();
  }
  return true;
}

bool XmlNodes::isStart(std::string_view name) const {
  return current().kind == Node::Kind::Start && current().name == name;
}
bool XmlNodes::isEnd(std::string_view name) const {
  return current().kind == Node::Kind::End && current().name == name;
}
bool XmlNodes::isText() const { return current().kind == Node::Kind::Text; }
std::string_view XmlNodes::name() const { return current().name; }
std::string_view XmlNodes::value() const { return current().text; }
std::size_t XmlNodes::offset() const { return current().offset; }

std::optional<std::string> XmlNodes::attribute(std::string_view name) const {
  for (const auto& [key, value] : current().attributes)
    if (key == name) return value;
  return std::nullopt;
}

std::size_t XmlNodes::byteIndex() const {
  const XML_Index i = XML_GetCurrentByteIndex(parser_.get());
  return i < 0 ? at_ : static_cast<std::size_t>(i);
}

void XmlNodes::onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& self = *static_cast<XmlNodes*>(data);
  Node node{Node::Kind::Start, localName(name), {}, {}, self.byteIndex()};
  for (const XML_Char** a = attributes; a && a[0]; a += 2)
    node.attributes.emplace_back(localName(a[0]), a[1]);
  self.nodes_.push_back(std::move(node));
}

void XmlNodes::onEnd(void* data, const XML_Char* name) {
  auto& self = *static_cast<XmlNodes*>(data);
  self.nodes_.push_back(Node{Node::Kind::End, localName(name), {}, {}, self.byteIndex()});
}

void XmlNodes::onText(void* data, const XML_Char* text, int length) {
  auto& self = *static_cast<XmlNodes*>(data);
  if (!self.nodes_.empty() && self.nodes_.back().kind == Node::Kind::Text) {
    self.nodes_.back().text.append(text, static_cast<std::size_t>(length));
    return;
  }
  self.nodes_.push_back(Node{Node::Kind::Text, {}, std::string(text, static_cast<std::size_t>(length)),
                             {}, self.byteIndex()});
}

void XmlNodes::onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& self = *static_cast<XmlNodes*>(data);
  self.failed_ = true;
  self.failedAt_ = self.byteIndex();
  XML_StopParser(self.parser_.get(), XML_FALSE);
}

void XmlNodes::feed() {
  const std::size_t n = std::min(kPiece, xml_.size() - at_);
  const bool last = at_ + n == xml_.size();
  if (XML_Parse(parser_.get(), xml_.data() + at_, static_cast<int>(n),
                last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
    if (!failed_) failedAt_ = byteIndex();
    failed_ = true;
  }
  at_ += n;
  done_ = last;
}

}  // namespace quorle::tools::formats
