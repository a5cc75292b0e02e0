// Texts for the benchmarks' question sets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorle::bench {

// `length` bytes of the pieces in turn from the seed's, whole pieces only,
// filled up with dots.
inline std::string textFrom(const std::vector<std::string>& pieces, std::size_t length,
                            int seed) {
  std::string out;
  for (std::size_t i = static_cast<std::size_t>(seed);; ++i) {
    const std::string& p = pieces[i % pieces.size()];
    if (out.size() + p.size() > length) break;
    out += p;
  }
  while (out.size() < length) out += '.';
  return out;
}

}  // namespace quorle::bench
