#pragma once
// The family of files a question set is kept in, described once: for each
// file its extension, the table of the set it holds (or that it is the count
// file), its file number and the line numbers of the load's and the save's
// steps on it. Loading, saving, the forming of the names, the tests, the fuzz
// targets and the benchmark all go by this table; a file more is a row more
// here (with the line numbers after it moved on).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/question_set.h"

namespace quorle {

struct FamilyFile {
  // The file's name is the base name directly followed by this.
  std::string_view extension;
  // The table it holds, line n the entry of question n; null for the count
  // file, whose one line is the count text (QuestionSet::NO).
  StringTable QuestionSet::*table;
  // The number it is opened under.
  int number;

  // The load's steps on the file, by line number.
  struct LoadLines {
    std::uint16_t openAppend;  // the open pass: created when missing, its end marked
    std::uint16_t openRead;    // the read pass
    // The count file's end test ("0" when nothing is left); 0 for a table
    // file, which is never tested for its end: the question file's end test
    // is the question loop's own step.
    std::uint16_t endTest;
    // One line read into the set: the table's entry of the question, or
    // the count text.
    std::uint16_t fill;
  } load;

  // The save's steps on the file, by line number.
  struct SaveLines {
    std::uint16_t check;   // the old file checked, to be replaced
    std::uint16_t create;  // the new file created beside it
    std::uint16_t write;   // one line: the table's entry of the question, or the count text
  } save;
};

inline constexpr auto kFamily = std::to_array<FamilyFile>({
    // extension, table, number, load {openAppend, openRead, endTest, fill},
    //                           save {check, create, write}
    {".Q",  &QuestionSet::Q,  1, {27, 35, 0, 47},  {99, 106, 117}},
    {".S1", &QuestionSet::S1, 2, {28, 36, 0, 48},  {100, 107, 118}},
    {".S2", &QuestionSet::S2, 3, {29, 37, 0, 49},  {101, 108, 119}},
    {".S3", &QuestionSet::S3, 4, {30, 38, 0, 50},  {102, 109, 120}},
    {".S4", &QuestionSet::S4, 5, {31, 39, 0, 51},  {103, 110, 121}},
    {".S5", &QuestionSet::S5, 6, {32, 40, 0, 52},  {104, 111, 122}},
    {".A",  &QuestionSet::A,  7, {33, 41, 0, 53},  {105, 112, 123}},
    // ".A" and ".NO" share the save's last check line.
    {".NO", nullptr,          8, {34, 42, 43, 44}, {105, 113, 126}},
});

// The steps of a load and a save that belong to no one file.
struct SetSteps {
  struct {
    std::uint16_t questionEnd;   // the question file at its end: all closed, the load done
    std::uint16_t counter;       // the counter stepped to the next question
    std::uint16_t nextQuestion;  // back to the end test
  } load;
  struct {
    std::uint16_t begin;         // the progress line begun
    std::uint16_t counterReset;  // the counter set to 0, the last step of the progress line
    std::uint16_t counter;       // the counter stepped to the next question
    std::uint16_t questionEnd;   // past the last question: the questions are written
    std::uint16_t nextQuestion;  // back to the counter step
    std::uint16_t countText;     // the count text made from the counter
    std::uint16_t replace;       // every file closed, the new ones given the old names
  } save;
};

inline constexpr SetSteps kSetSteps = {
    .load = {.questionEnd = 45, .counter = 46, .nextQuestion = 54},
    .save = {.begin = 98,
             .counterReset = 114,
             .counter = 115,
             .questionEnd = 116,
             .nextQuestion = 124,
             .countText = 125,
             .replace = 127},
};

inline constexpr std::size_t kFamilySize = kFamily.size();

// What the save ends each line of a file with, and the byte that ends a
// file (the load's open pass gives a file that lacks it one). The load ends
// a line at a CR, with or without the LF after it.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kEndMarker = 0x1A;

inline constexpr std::size_t kTableCount = static_cast<std::size_t>(
    std::count_if(kFamily.begin(), kFamily.end(), [](const FamilyFile& f) { return f.table; }));

namespace family_detail {

template <typename Pick>
constexpr std::size_t onlyIndex(Pick pick) {
  std::size_t found = kFamilySize;
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    if (!pick(kFamily[i])) continue;
    if (found != kFamilySize) return kFamilySize;  // more than one
    found = i;
  }
  return found;
}

inline constexpr std::size_t kCountIndex = onlyIndex([](const FamilyFile& f) { return !f.table; });
inline constexpr std::size_t kQuestionIndex =
    onlyIndex([](const FamilyFile& f) { return f.table == &QuestionSet::Q; });

constexpr bool numberedInOrder() {
  for (std::size_t i = 0; i < kFamilySize; ++i)
    if (kFamily[i].number != static_cast<int>(i) + 1) return false;
  return true;
}

}  // namespace family_detail

static_assert(family_detail::kCountIndex < kFamilySize, "one count file");
static_assert(family_detail::kQuestionIndex < kFamilySize, "one file of question texts");
static_assert(family_detail::numberedInOrder(), "file numbers 1, 2, ... in the order of the table");

// The count file: its one line is the count text.
inline constexpr const FamilyFile& kCountFile = kFamily[family_detail::kCountIndex];

// The file of the question texts. It alone decides how many questions a load
// reads (its end), and its first empty entry ends the questions a save
// writes; its new file takes its name last.
inline constexpr const FamilyFile& kQuestionFile = kFamily[family_detail::kQuestionIndex];

// The table files in the order of the table (and of the file numbers).
inline constexpr std::array<const FamilyFile*, kTableCount> kTableFiles = [] {
  std::array<const FamilyFile*, kTableCount> files{};
  std::size_t n = 0;
  for (const FamilyFile& f : kFamily)
    if (f.table) files[n++] = &f;
  return files;
}();

// Where a file stands in the table (its number - 1): the index of its name
// in FamilyNames.
constexpr std::size_t familyIndex(const FamilyFile& file) {
  return static_cast<std::size_t>(&file - kFamily.data());
}

// The set's tables in the order of kTableFiles.
inline std::array<StringTable*, kTableCount> familyTables(QuestionSet& set) {
  std::array<StringTable*, kTableCount> tables{};
  for (std::size_t i = 0; i < kTableCount; ++i) tables[i] = &(set.*(kTableFiles[i]->table));
  return tables;
}

// The names of the family's files, in the order of the table.
using FamilyNames = std::array<StringValue, kFamilySize>;

// One name as the editor forms it: the base name followed by the extension,
// a new value (the extension is a constant, no value of its own).
StringValue familyName(const StringValue& base, const FamilyFile& file);

// Every name, each made as one value from the base name (a tool's or a
// test's names).
FamilyNames familyNames(std::string_view base);

}  // namespace quorle
