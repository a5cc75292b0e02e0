// The store against a reference model of the files' rules
// (tests/store/family_model.h): random families of CR, LF, NUL and end-marker
// bytes, missing files, files with and without their marker, lines at the
// length limit and sets at the question limit. For each family: the bytes
// after the load, its error and step, what it read; then the bytes a save
// writes, and what a load of them reads. Fixed seeds, so a departure is
// found again.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/string_value.h"
#include "tests/store/faulty_file_system.h"
#include "tests/store/family_model.h"
#include "tests/store/store_fixture.h"

namespace quorle {
namespace {

using namespace test;

// The families: small ones of random pieces, sets of about 300 lines, and
// lines about the length limit.
class Families {
 public:
  explicit Families(unsigned seed) : random_(seed) {}

  model::Files next() {
    const int shape = pick(10);
    if (shape == 0) return nearTheQuestionLimit();
    if (shape == 1) return withALongLine();
    return small();
  }

  // A text of random pieces, the bytes the rules treat apart included.
  std::string text(int pieces) {
    static constexpr std::string_view kPieces[] = {
        "a", "Zq", " ,\"", "\r\n", "\r", "\n", std::string_view("\0", 1), "\x1A", "\x82\xa0",
        "\xb1", "\t"};
    std::string out;
    for (int i = 0; i < pieces; ++i) out += kPieces[pick(std::size(kPieces))];
    return out;
  }

  // An edit of one question (its texts, of random pieces) before a save.
  Question question() {
    Question q;
    for (std::string& t : q) t = text(pick(4));
    return q;
  }

  int pick(std::size_t n) {
    return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(random_);
  }

 private:
  // What a file ends with after its lines.
  std::string ending() {
    static constexpr std::string_view kEndings[] = {"", "\x1A", "\x1A", "\x1A\x1A", "\r\n\x1A",
                                                    "\r"};
    return std::string(kEndings[pick(std::size(kEndings))]);
  }

  model::Files small() {
    model::Files files;
    const int lines = pick(5);
    for (auto& file : files) {
      if (pick(8) == 0) continue;  // missing
      std::string bytes;
      if (pick(2) == 0) {
        bytes = text(pick(14));  // pieces anywhere
      } else {
        // Lines, about as many in each file.
        const int count = std::max(0, lines + pick(3) - 1);
        for (int i = 0; i < count; ++i) bytes += text(pick(3)) + "\r\n";
      }
      file = bytes + ending();
    }
    return files;
  }

  model::Files nearTheQuestionLimit() {
    model::Files files;
    const int questions = 299 + pick(3);
    for (std::size_t i = 0; i < model::kTables; ++i) {
      const int count = i == 0 ? questions : questions + pick(4) - 2;
      std::string bytes;
      for (int n = 0; n < count; ++n) bytes += (pick(2) ? "q" : "") + std::string("\r\n");
      files[i] = bytes + ending();
    }
    files[model::kCountFile] = " " + std::to_string(questions) + "\r\n" + ending();
    return files;
  }

  model::Files withALongLine() {
    model::Files files;
    const int questions = 1 + pick(3);
    for (std::size_t i = 0; i < model::kFiles; ++i) {
      std::string bytes;
      for (int n = 0; n < questions; ++n) bytes += text(pick(3)) + "\r\n";
      files[i] = bytes + ending();
    }
    // One long line in one file: one that fits the string space, and the
    // longest text, one byte less or one more; its NUL bytes are no text.
    static constexpr std::size_t kLengths[] = {30000,  32000,  32766, model::kLongestText,
                                               32768, 32769};
    const std::size_t length = kLengths[pick(std::size(kLengths))];
    std::string line(length, 'x');
    const int nuls = pick(3);
    for (int i = 0; i < nuls; ++i)
      line.insert(static_cast<std::size_t>(pick(line.size())), 1, '\0');
    std::string& file = *files[static_cast<std::size_t>(pick(model::kFiles))];
    const std::size_t at = pick(2) ? 0 : file.find("\r\n");
    file.insert(at == std::string::npos ? 0 : at, line + (at == 0 ? "\r\n" : ""));
    return files;
  }

  std::mt19937 random_;
};

// A family's bytes, as a test failure shows them (C escapes, long runs cut).
std::string describe(const model::Files& files) {
  std::ostringstream out;
  for (std::size_t i = 0; i < model::kFiles; ++i) {
    out << model::kExtensions[i] << ": ";
    if (!files[i]) {
      out << "(missing)\n";
      continue;
    }
    const std::string& bytes = *files[i];
    out << bytes.size() << " bytes \"";
    for (std::size_t b = 0; b < std::min<std::size_t>(bytes.size(), 120); ++b) {
      const auto c = static_cast<unsigned char>(bytes[b]);
      if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
        out << bytes[b];
      } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out << "\\x" << kHex[c >> 4] << kHex[c & 15];
      }
    }
    out << (bytes.size() > 120 ? "...\"\n" : "\"\n");
  }
  return out.str();
}

class FamilyModelTest : public LoadSaveTest {
 protected:
  void SetUp() override {
    // The model's files are the store's, in the same order.
    for (std::size_t i = 0; i < kFamilySize; ++i) ASSERT_EQ(ext(i), model::kExtensions[i]);
  }
  void write(const model::Files& files) {
    Family family;
    for (std::size_t i = 0; i < kFamilySize; ++i) family[i] = files[i];
    writeFamily(family);
  }
  model::Bytes onDisk() const {
    model::Bytes bytes;
    const Family family = readFamily();
    for (std::size_t i = 0; i < kFamilySize; ++i) bytes[i] = family[i].value_or("(missing)");
    return bytes;
  }
  // Loads with the store and the model, and compares what each did: the
  // outcome, the files afterwards and every entry of the set.
  void compareLoads(Store& store, const model::Files& files, model::Set& set) {
    const model::Bytes opened = model::afterOpenPass(files);
    const model::Outcome expected = model::load(opened, set);
    const auto [error, line] = store.attempt([](Store& s) { s.load(); });
    EXPECT_EQ((model::Outcome{error, line}), expected);
    EXPECT_EQ(onDisk(), opened) << "the bytes after the load";
    compareSets(store, set);
  }
  void compareSets(Store& store, const model::Set& set) {
    EXPECT_EQ(store.set.NO.bytes(), set.count) << "the count";
    EXPECT_EQ(StringSpace::active().owned(), set.owned) << "the string space";
    for (int n = 0; n <= model::kHighestIndex; ++n) {
      const Question got = store.get(n);
      for (std::size_t t = 0; t < model::kTables; ++t) {
        if (got[t] == set.tables[t][static_cast<std::size_t>(n)]) continue;
        ADD_FAILURE() << model::kExtensions[t] << " entry " << n;
        return;
      }
    }
  }
};

TEST_F(FamilyModelTest, TheStoreReadsAndWritesAsTheRulesSay) {
  int families = 0, loaded = 0, failures = 0;
  for (const unsigned seed : {1u, 25u, 2026u, 4242u}) {
    Families random(seed);
    for (int i = 0; i < 100; ++i) {
      const model::Files files = random.next();
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", family " << i << "\n"
                                      << describe(files));
      ++families;
      write(files);
      FaultyFileSystem fs;
      fs.skipFlushes();  // they matter for a power loss only
      std::optional<model::Set> set;
      {
        Store store(base(), fs);
        set.emplace(StringSpace::active().owned());
        compareLoads(store, files, *set);
        if (::testing::Test::HasFailure()) return;
        if (store.failure) {
          ++failures;
          continue;
        }
        ++loaded;
        // A save, at times after an edit of one question up to one past
        // the last, writes what the model writes.
        if (random.pick(2)) {
          int k = 0;
          while (k < model::kHighestIndex &&
                 !set->tables[0][static_cast<std::size_t>(k + 1)].empty())
            ++k;
          const int n = 1 + random.pick(static_cast<std::size_t>(std::min(k + 1, 300)));
          const Question q = random.question();
          store.put(n, q);
          for (std::size_t t = 0; t < model::kTables; ++t)
            set->assignConstant(set->tables[t][static_cast<std::size_t>(n)], q[t]);
        }
        const model::Bytes saved = model::save(*set);
        EXPECT_EQ(store.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
        EXPECT_EQ(onDisk(), saved) << "the bytes of the save";
        EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
        compareSets(store, *set);
      }
      // The next run's load of what the save wrote.
      model::Files written;
      for (std::size_t f = 0; f < model::kFiles; ++f) written[f] = readBytes(path(f));
      Store next(base(), fs);
      model::Set again(StringSpace::active().owned());
      compareLoads(next, written, again);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The families reach both ends of the load.
  EXPECT_GT(loaded, families / 5);
  EXPECT_GT(failures, families / 10);
}

}  // namespace
}  // namespace quorle
