#include "messages/error_texts.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace quorle::messages {
namespace {

// Written for the quiz author who sees them under the report line: what went
// wrong and what to look at, never how the program works inside. Each must
// fit 125 bytes in CP932 (62 full-width characters); a test holds them to it.
constexpr ErrorText kTexts[] = {
    {5, "ファイル名の書き方が正しくありません。かっこ（ ）の使い方を確かめてください。"},
    {6, "数が大きすぎます。問題の番号は 1 から 300 までの数で入力してください。"},
    {7, "メモリが足りません。ほかのプログラムを終了してから、もう一度起動してください。"},
    {9, "問題の数が 300 問を超えています。問題ファイル（.Q）の行数を確かめてください。"},
    {10, "プログラム内部の誤りです（表を二度作ろうとしました）。開発者に知らせてください。"},
    {15, "文字列が長すぎます。1 行は 32767 バイトまでです。問題ファイルを確かめてください。"},
    {27, "ファイルを扱えませんでした。ファイルとフォルダの状態を確かめてください。"},
    {51, "ファイルの使い方に誤りがあります（プログラム内部の誤り）。開発者に知らせてください。"},
    {52, "同じファイルを二度開こうとしました（プログラム内部の誤り）。開発者に知らせてください。"},
    {53, "ファイルの読み書き中に装置のエラーが起きました。ディスクや接続を確かめてください。"},
    {54, "ファイルが途中で終わっています。問題ファイルどうしの行数がそろっているか確かめてください。"},
    {55, "ファイル名が正しくありません。使えない文字や長すぎる名前を避けてください。"},
    {57, "開いていないファイルを使おうとしました（プログラム内部の誤り）。開発者に知らせてください。"},
    {63, "ファイルが見つかりません。ファイル名と場所を確かめてください。"},
    {65, "ファイルを作れません。フォルダがあり、書き込めるか確かめてください。"},
    {66, "開いているファイルが多すぎます。ほかのプログラムを終了してください。"},
    {67, "ディスクがいっぱいです。空きを作ってから、もう一度やり直してください。"},
    {71, "記録媒体を読み取れません。ディスクを確かめてください。"},
    {72, "ドライブの準備ができていません。ディスクや接続を確かめてください。"},
    {73, "ディスクが書き込み禁止です。書き込めるようにしてから、やり直してください。"},
    {75, "ファイルに書き込めません。読み取り専用か、別のプログラムが使っています。"},
    {82, "文字を覚えておく場所がいっぱいです。問題の文章を短くしてください。"},
    {89, "画面に表示するためのメモリが足りません。"},
    {1000, "画面（コンソール）が閉じられたため、続けられません。"},
};

// Texts for a cause, and texts that name the file or name concerned. The
// cause numbers are those of the program's FailureCause:
//   1 a symbolic link, 2 the set open in another quorle, 3 two names of one
//   file, 4 a "(...)" part in a name, 5 a "(" without a number in parentheses,
//   6 a read-only file, 7 a name too long, 8 a "?" or "*" in a name.
constexpr DetailText kDetails[] = {
    {5, 5, "ファイル名に「(」は使えません。かっこを含まない名前を入力してください。"},
    {5, 5, "「{name}」：ファイル名に「(」は使えません。かっこのない名前にしてください。"},
    {51, 4, "ファイル名に「(...)」は使えません。かっこを含まない名前を入力してください。"},
    {51, 4, "「{name}」：ファイル名に「(...)」は使えません。かっこのない名前にしてください。"},
    {75, 1, "問題ファイルがシンボリックリンクです。リンクはたどりません。本物のファイルにしてください。"},
    {75, 1, "「{name}」はシンボリックリンクです。リンクはたどりません。本物のファイルにしてください。"},
    {75, 2, "この問題集は別の quorle で開かれています。そちらを終了してから開いてください。"},
    {75, 2, "「{name}」の問題集は別の quorle で開かれています。そちらを終了してから開いてください。"},
    {75, 3, "問題集の二つのファイル名が同じファイルです。別々のファイルにしてください。"},
    {75, 3, "「{name}」は問題集のほかのファイル名と同じファイルです。別々のファイルにしてください。"},
    {75, 6, "問題集のファイルが読み取り専用です。書き込めるようにしてから使ってください。"},
    {75, 6, "「{name}」は読み取り専用です。書き込めるようにしてから使ってください。"},
    {55, 7, "ファイル名が長すぎます。フォルダを含めて 127 バイトまでの名前にしてください。"},
    {55, 7, "「{name}」は長すぎます。フォルダを含めて 127 バイトまでの名前にしてください。"},
    {55, 8, "ファイル名に「?」や「*」は使えません。別の名前を入力してください。"},
    {55, 8, "「{name}」：ファイル名に「?」や「*」は使えません。別の名前にしてください。"},
};

const DetailText* findDetail(int number, int cause, bool named) {
  for (const DetailText& d : kDetails) {
    if (d.number != number || d.cause != cause) continue;
    if ((d.utf8.find(kNamePlaceholder) != std::string_view::npos) == named) return &d;
  }
  return nullptr;
}

// The text with the subject in place of its placeholder, within `limit`
// bytes: the subject is shortened, with "…" after what is kept of it.
std::optional<std::string> named(std::string_view utf8, std::string_view subject,
                                 std::size_t limit) {
  const std::size_t at = utf8.find(kNamePlaceholder);
  auto before = toCp932(utf8.substr(0, at));
  auto after = toCp932(utf8.substr(at + kNamePlaceholder.size()));
  const std::string ellipsis = "\x81\x63";
  if (!before || !after) return std::nullopt;
  const std::size_t frame = before->size() + after->size();
  if (frame + subject.size() <= limit) return *before + std::string(subject) + *after;
  if (frame + ellipsis.size() > limit) return std::nullopt;
  const std::size_t keep = fittingLength(subject, limit - frame - ellipsis.size());
  return *before + std::string(subject.substr(0, keep)) + ellipsis + *after;
}

}  // namespace

std::span<const ErrorText> errorTexts() { return kTexts; }

std::span<const DetailText> detailTexts() { return kDetails; }

std::optional<std::string> composeMessage(int number, int cause, std::string_view subject,
                                          std::size_t limit) {
  if (!subject.empty()) {
    if (const DetailText* d = findDetail(number, cause, true)) {
      if (auto text = named(d->utf8, subject, limit)) return text;
    }
  }
  std::optional<std::string> text;
  if (const DetailText* d = findDetail(number, cause, false)) {
    text = toCp932(d->utf8);
  } else if (auto plain = findErrorText(number)) {
    text = toCp932(*plain);
  }
  if (!text) return std::nullopt;
  text->resize(fittingLength(*text, limit));
  return text;
}

std::optional<std::string_view> findErrorText(int number) {
  auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), number,
                             [](const ErrorText& t, int n) { return t.number < n; });
  if (it == std::end(kTexts) || it->number != number) return std::nullopt;
  return it->utf8;
}

std::optional<std::string> toCp932(std::string_view utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char* src = const_cast<char*>(utf8.data());
  std::size_t left = utf8.size();
  bool ok = true;
  while (left > 0) {
    char chunk[256];
    char* dst = chunk;
    std::size_t room = sizeof chunk;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(chunk, static_cast<std::size_t>(dst - chunk));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;  // EILSEQ or EINVAL: a character CP932 lacks, or bad UTF-8
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

std::size_t fittingLength(std::string_view cp932, std::size_t limit) {
  std::size_t i = 0;
  while (i < cp932.size()) {
    auto b = static_cast<unsigned char>(cp932[i]);
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    std::size_t width = (lead && i + 1 < cp932.size()) ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

}  // namespace quorle::messages
