#include "runtime/iconv.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quorle {
namespace {

static_assert(std::is_same_v<iconv_t, void*>, "the header keeps the descriptor as void*");

const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

iconv_t openDescriptor(std::string_view to, std::string_view from) {
  const std::string toName(to), fromName(from);
  return iconv_open(toName.c_str(), fromName.c_str());
}

}  // namespace

Iconv::Iconv(std::string_view to, std::string_view from) : descriptor_(openDescriptor(to, from)) {
  if (descriptor_ == kClosed) {
    throw std::runtime_error("no conversion from " + std::string(from) + " to " + std::string(to));
  }
}

std::optional<Iconv> Iconv::open(std::string_view to, std::string_view from) {
  iconv_t cd = openDescriptor(to, from);
  if (cd == kClosed) return std::nullopt;
  return Iconv(cd);
}

Iconv::~Iconv() {
  if (descriptor_ != kClosed) iconv_close(descriptor_);
}

Iconv::Iconv(Iconv&& other) noexcept : descriptor_(std::exchange(other.descriptor_, kClosed)) {}

Iconv& Iconv::operator=(Iconv&& other) noexcept {
  if (this != &other) {
    if (descriptor_ != kClosed) iconv_close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, kClosed);
  }
  return *this;
}

Iconv::Result Iconv::convert(std::string_view in, std::string& out) {
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  bool flushing = false;  // all of the input is taken: the shift state goes back
  // The output goes straight into `out`, with room for what the input may
  // give: glibc starts a conversion over within its steps each time the
  // room runs out, so a small buffer makes a long text cost many times over.
  const std::size_t start = out.size();
  std::size_t used = 0;
  out.resize(start + in.size() * 2 + 16);
  for (;;) {
    char* dst = out.data() + start + used;
    std::size_t room = out.size() - start - used;
    const std::size_t r = flushing ? iconv(descriptor_, nullptr, nullptr, &dst, &room)
                                   : iconv(descriptor_, &src, &left, &dst, &room);
    const int error = errno;
    used = static_cast<std::size_t>(dst - (out.data() + start));
    if (r == kFailed && error == E2BIG) {
      out.resize(out.size() * 2);  // full: on with more room
      continue;
    }
    if (r == kFailed) {
      out.resize(start + used);
      return Result{error == EINVAL ? Stop::Incomplete : Stop::Invalid, in.size() - left};
    }
    if (flushing) {
      out.resize(start + used);
      return Result{Stop::End, in.size()};
    }
    flushing = true;
  }
}

}  // namespace quorle
