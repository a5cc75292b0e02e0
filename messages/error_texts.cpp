#include "messages/error_texts.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace quorle::messages {
namespace {

// Written for the quiz author who sees them under the report line: what to
// do, in the terms of what was typed, the file concerned or the disk, never
// how the program works inside. A number that only a fault of the program
// itself raises says so; where the author's own input reaches such a number
// (a "(...)" part in a name gives 51), that cause has a text of its own
// below. Each must fit 125 bytes in CP932 (62 full-width characters); a test
// holds them to it.
constexpr ErrorText kTexts[] = {
    {5, "ファイル名の「(」の使い方が正しくありません。かっこを使わない名前を入力してください。"},
    {6, "数が大きすぎます。問題の番号は 1 から 300 の数で入力してください。.NO ファイルの数も確かめてください。"},
    {7, "メモリが足りません。ほかのプログラムを終了してから、もう一度起動してください。"},
    {9, "問題ファイル（.Q）が 300 行を超えています。301 行目から後を別の問題集に移してください。"},
    {10, "プログラム内部の誤りです（表を二度作ろうとしました）。行番号を添えて開発者に知らせてください。"},
    {15, "32767 バイトを超える文字列になりました。問題ファイルに改行の抜けた長すぎる行がないか確かめてください。"},
    {27, "ファイルを扱えませんでした。問題ファイルとフォルダがあり、読み書きできるか確かめてください。"},
    {50, "プログラム内部の誤りです（ファイル番号が範囲外です）。行番号を添えて開発者に知らせてください。"},
    {51, "プログラム内部の誤りです（ファイルの使い方が開き方と合いません）。行番号を添えて開発者に知らせてください。"},
    {52, "プログラム内部の誤りです（同じファイルを二度開こうとしました）。行番号を添えて開発者に知らせてください。"},
    {53, "ファイルの読み書き中に装置のエラーが起きました。ディスクや USB メモリ、ネットワークの接続を確かめてください。"},
    {54, "ファイルが途中で終わっています。.S1～.S5 と .A の行数が .Q と同じか確かめてください。"},
    {55, "ファイル名が正しくありません。「?」「*」を使わず短い名前にし、フォルダがあるか確かめてください。"},
    {57, "プログラム内部の誤りです（開いていないファイルを使おうとしました）。行番号を添えて開発者に知らせてください。"},
    {63, "ファイルが見つかりません。作業中に消されていないか確かめて、もう一度起動してください。"},
    {65, "ファイルを作れません。フォルダに書き込めるか、ディスクに空きがあるか確かめてください。"},
    {66, "開いているファイルが多すぎます。ほかのプログラムを終了してから、もう一度起動してください。"},
    {67, "ディスクがいっぱいです。空きを作ってから、もう一度起動してください。保存できなかった問題は入力し直してください。"},
    {71, "記録媒体を読み取れません。ディスクや USB メモリが正しく差し込まれているか確かめてください。"},
    {72, "ドライブの準備ができていません。ディスクや USB メモリ、ネットワークの接続を確かめてください。"},
    {73, "ディスクが書き込み禁止です。書き込めるようにするか、書き込めるフォルダで問題集を開いてください。"},
    {75, "ファイルを読み書きできません。許可を確かめ、同じ問題集を開いているほかのプログラムを終了してください。"},
    {82, "問題集が大きすぎます（文字の合計が約 64KB を超えました）。長い問題文や選択肢を短くするか、問題集を分けてください。"},
    {89, "画面に表示するメモリが足りません。ほかのプログラムを終了してから、もう一度起動してください。"},
    {1000, "画面（端末）が閉じられたため、続けられません。問題ファイルは最後に保存したときのままです。"},
};

// Texts for a cause, and texts that name the file or name concerned (cause
// 0: a failure that has a subject but no cause of its own). The cause
// numbers are those of the program's FailureCause:
//   1 a symbolic link, 2 the set open in another quorle, 3 two names of one
//   file, 4 a "(...)" part in a name, 5 a "(" without a number in parentheses,
//   6 a read-only file, 7 a name too long, 8 a "?", "*" or 00 byte in a name.
// A text with the name leaves room for a name of 30 bytes; a test holds them
// to it.
constexpr DetailText kDetails[] = {
    {5, 5, "ファイル名に「(」は使えません。かっこを含まない名前を入力してください。"},
    {5, 5, "「{name}」：ファイル名に「(」は使えません。かっこのない名前を入力してください。"},
    {7, 0, "「{name}」を開くためのメモリが足りません。ほかのプログラムを終了してから起動し直してください。"},
    {15, 0, "「{name}」に 32767 バイトを超える行があります。改行が抜けていないか確かめ、その行を短くしてください。"},
    {27, 0, "「{name}」を扱えませんでした。ファイルとフォルダがあり、読み書きできるか確かめてください。"},
    {50, 0, "プログラム内部の誤りです（「{name}」の番号が範囲外）。行番号を添えて開発者に知らせてください。"},
    {51, 0, "プログラム内部の誤りです（「{name}」の使い方が誤り）。行番号を添えて開発者に知らせてください。"},
    {51, 4, "ファイル名に「(...)」は書けません。かっこの部分を取った名前を入力してください。"},
    {51, 4, "「{name}」：ファイル名に「(...)」は書けません。かっこの部分を取った名前を入力してください。"},
    {52, 0, "プログラム内部の誤りです（「{name}」を二度開こうとした）。行番号を添えて開発者に知らせてください。"},
    {53, 0, "「{name}」の読み書き中に装置のエラーが起きました。ディスクや接続を確かめてください。"},
    {54, 0, "「{name}」の行が .Q より少なくなっています。各ファイルの行数をそろえてください。"},
    {55, 0, "「{name}」は使えないファイル名です。「?」「*」を使わず短い名前にし、フォルダを確かめてください。"},
    {57, 0, "プログラム内部の誤りです（「{name}」は開いていません）。行番号を添えて開発者に知らせてください。"},
    {63, 0, "「{name}」が見つかりません。作業中に消されていないか確かめて、もう一度起動してください。"},
    {65, 0, "「{name}」を作れません。フォルダに書き込めるか、ディスクに空きがあるか確かめてください。"},
    {66, 0, "「{name}」を開けません。開いているファイルが多すぎます。ほかのプログラムを終了してください。"},
    {67, 0, "「{name}」を書く途中でディスクがいっぱいになりました。空きを作ってから起動し直してください。"},
    {71, 0, "「{name}」のある記録媒体を読み取れません。ディスクや USB メモリを確かめてください。"},
    {72, 0, "「{name}」のあるドライブの準備ができていません。装置や接続を確かめてください。"},
    {73, 0, "「{name}」のあるディスクが書き込み禁止です。書き込めるようにしてから起動し直してください。"},
    {75, 0, "「{name}」を読み書きできません。許可を確かめ、同じ問題集を開いたほかのプログラムを終了してください。"},
    {75, 1, "問題ファイルがシンボリックリンクです。リンクはたどりません。本物のファイルにしてください。"},
    {75, 1, "「{name}」はシンボリックリンクです。リンクはたどりません。本物のファイルにしてください。"},
    {75, 2, "この問題集は別の quorle で開かれています。そちらを終了してから開いてください。"},
    {75, 2, "「{name}」の問題集は別の quorle で開かれています。そちらを終了してから開いてください。"},
    {75, 3, "問題集の二つのファイル名が同じファイルです。別々のファイルにしてください。"},
    {75, 3, "「{name}」は問題集のほかのファイル名と同じファイルです。別々のファイルにしてください。"},
    {75, 6, "問題ファイルが読み取り専用のため、置き換えられません。書き込みを許可してから起動し直してください。"},
    {75, 6, "「{name}」は読み取り専用のため、置き換えられません。書き込みを許可してから起動し直してください。"},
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

// The text in CP932, cut to `limit` bytes between characters.
std::optional<std::string> fitted(std::string_view utf8, std::size_t limit) {
  auto text = toCp932(utf8);
  if (text) text->resize(fittingLength(*text, limit));
  return text;
}

}  // namespace

std::span<const ErrorText> errorTexts() { return kTexts; }

std::span<const DetailText> detailTexts() { return kDetails; }

std::optional<std::string> composeMessage(int number, int cause, std::string_view subject,
                                          std::size_t limit) {
  // The most telling text there is: why and which file; why; which file; and
  // last the number's own text.
  const auto withName = [&](int c) -> std::optional<std::string> {
    if (subject.empty()) return std::nullopt;
    const DetailText* d = findDetail(number, c, true);
    return d ? named(d->utf8, subject, limit) : std::nullopt;
  };
  if (auto text = withName(cause)) return text;
  if (cause != 0) {
    if (const DetailText* why = findDetail(number, cause, false)) return fitted(why->utf8, limit);
    if (auto text = withName(0)) return text;
  }
  if (auto plain = findErrorText(number)) return fitted(*plain, limit);
  return std::nullopt;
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
