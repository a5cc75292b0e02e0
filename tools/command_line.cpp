// The command line of quorle with arguments: --help, --version, and the
// tools, each parsed by CLI11. The parser's own messages are English; the
// mistakes a user makes most (an unknown word, an argument missing, a value
// not allowed) are told here, in the user's language.

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/text.h"
#include "tools/tools.h"

namespace quorle::tools {
namespace {

// A mistake in the arguments, its message already in the user's language. Thrown inside a tool it
// is caught in dispatch, otherwise in runCommandLine. It has no base class, so a handler for
// std::exception does not catch it.
class UsageError {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

std::string helpText() {
  return fill(tr("usage: quorle\n"
                        "       quorle TOOL [ARGUMENTS]\n"
                        "       quorle --window\n"
                        "\n"
                        "Edits the question sets of a riddle quiz in this terminal. Without\n"
                        "arguments quorle asks for the base name of the question set when it\n"
                        "starts, and keeps the set in the eight files NAME.Q, NAME.S1 to NAME.S5,\n"
                        "NAME.A and NAME.NO.\n"
                        "\n"
                        "The tools work on a set without a terminal:\n"
                        "  check NAME...        report every problem of the sets\n"
                        "  list NAME [N...]     show the questions\n"
                        "  export NAME          write the set as {1}\n"
                        "  import NAME FILE     read such a file into the set\n"
                        "\n"
                        "  --window   edit in a desktop window of its own instead of this terminal\n"
                        "  --help     show this text (\"quorle TOOL --help\" explains a tool)\n"
                        "  --version  show the version\n"
                        "\n"
                        "See quorle(1).\n"),
              {formatTitleChoice()});
}

std::string usageLine() {
  return std::string(tr("usage: quorle | quorle --window | quorle TOOL [ARGUMENTS] (tools: check, "
                        "list, export, import; quorle --help tells more)\n"));
}

// A parser for one tool, its help in the user's language.
std::unique_ptr<CLI::App> toolParser(const std::string& tool, const char* description) {
  auto app = std::make_unique<CLI::App>(description, "quorle " + tool);
  // Unknown words then stay in remaining() instead of raising the parser's own English error, and
  // refuseExtras can tell them in the user's language.
  app->allow_extras();
  auto formatter = std::make_shared<CLI::Formatter>();
  // The first argument is the parser's own key and must stay in English; only the second is
  // translated.
  formatter->label("Usage", tr("Usage"));
  formatter->label("OPTIONS", tr("OPTIONS"));
  formatter->label("Positionals", tr("Arguments"));
  formatter->label("REQUIRED", tr("REQUIRED"));
  formatter->label("Excludes", tr("Excludes"));
  formatter->label("Needs", tr("Needs"));
  formatter->column_width(26);
  app->formatter(formatter);
  // The parser copies these defaults into an option when it is added, so the group has to be set
  // before the help flag and before the tools add their options.
  app->option_defaults()->group(tr("Options"));
  app->set_help_flag("-h,--help", tr("show this text"));
  return app;
}

SetName setName(const std::string& argument) {
  if (argument.empty()) throw UsageError(tr("a set's name is empty"));
  // "folder/" names no set: its files would be the hidden .Q to .NO there.
  if (argument.back() == '/')
    throw UsageError(fill(tr("the name {1} ends in \"/\": a set's name is its files' name "
                             "without the extension (quiz, or folder/quiz)"),
                          {Display::localeText(argument)}));
  std::optional<SetName> name = setNameFromArgument(argument);
  if (!name)
    throw UsageError(fill(tr("the name {1} has a character that CP932 lacks: the editor could "
                             "not be given it"),
                          {Display::localeText(argument)}));
  return std::move(*name);
}

Format formatArgument(const std::string& value) {
  if (auto format = formatNamed(value)) return *format;
  throw UsageError(fill(tr("no format {1} ({2})"), {Display::localeText(value), formatNameList()}));
}

Encoding encodingArgument(const std::string& value) {
  if (auto encoding = encodingNamed(value)) return *encoding;
  throw UsageError(fill(tr("no encoding {1} (utf-8, cp932)"), {Display::localeText(value)}));
}

std::size_t questionNumber(const std::string& value) {
  std::size_t n = 0;
  // The number has to fill the whole value. "12a" stops at the a, "-3", "+3" and an empty value do
  // not parse, and a number too large sets ec; "0" parses but is refused, as questions count from
  // 1.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n == 0)
    throw UsageError(fill(tr("{1} is no question number"), {Display::localeText(value)}));
  return n;
}

// Words the parser took for no option or argument of the tool: an unknown
// option, or an argument too many. "--" ends the options (the parser keeps
// it among those words): what follows it is an argument, whatever its
// first character.
void refuseExtras(const CLI::App& app, int argc, char** argv) {
  bool marked = false;
  for (int i = 1; i < argc && !marked; ++i) marked = std::string_view(argv[i]) == "--";
  bool pastMark = false;
  for (const std::string& extra : app.remaining()) {
    if (marked && !pastMark && extra == "--") {
      pastMark = true;
      continue;
    }
    if (!pastMark && extra.size() > 1 && extra[0] == '-')
      throw UsageError(fill(tr("unknown option {1}"), {Display::localeText(extra)}));
    throw UsageError(fill(tr("unexpected argument {1}"), {Display::localeText(extra)}));
  }
}

int parseAndRun(CLI::App& app, int argc, char** argv, const std::function<int()>& run) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    put(stdout, app.help());
    return kExitOk;
  } catch (const CLI::ArgumentMismatch& e) {
    throw UsageError(fill(tr("an option without its value ({1})"), {Display::localeText(e.what())}));
  } catch (const CLI::ParseError& e) {
    throw UsageError(fill(tr("the arguments are not understood ({1})"),
                          {Display::localeText(e.what())}));
  }
  refuseExtras(app, argc, argv);
  return run();
}

int check(int argc, char** argv) {
  auto app = toolParser("check", tr("Reads each set without changing or creating anything and "
                                    "reports every problem, one a line, as NAME.EXT:LINE: error: "
                                    "or warning: and the text. Exit status 1 when there is an "
                                    "error."));
  // The options are not marked as required to the parser; the missing name is tested below, where
  // the message can be translated.
  std::vector<std::string> names;
  bool quiet = false;
  app->add_option("NAME", names, tr("the base name of a set"))->type_name("");
  app->add_flag("-q,--quiet", quiet, tr("say nothing: the exit status only"));
  return parseAndRun(*app, argc, argv, [&] {
    if (names.empty()) throw UsageError(tr("the name of a set is missing"));
    // The names are all converted before the first set is checked, so a bad third name ends the
    // command without a report on the first two.
    std::vector<SetName> sets;
    for (const std::string& n : names) sets.push_back(setName(n));
    return runCheck(sets, quiet);
  });
}

int list(int argc, char** argv) {
  auto app = toolParser("list", tr("Shows the questions of the set, or those numbered: the "
                                   "number, the question, the five choices and the answer."));
  std::string name;
  // Kept as text, so that questionNumber and not the parser refuses a bad number, in the user's
  // language.
  std::vector<std::string> numbers;
  bool brief = false;
  app->add_option("NAME", name, tr("the base name of the set"))->type_name("");
  app->add_option("N", numbers, tr("a question's number"))->type_name("");
  app->add_flag("-b,--brief", brief, tr("one line a question: number, question, answer"));
  return parseAndRun(*app, argc, argv, [&] {
    if (name.empty()) throw UsageError(tr("the name of a set is missing"));
    // Holds the numbers in the order given, repeats included, and stays empty when none is given.
    std::vector<std::size_t> chosen;
    for (const std::string& n : numbers) chosen.push_back(questionNumber(n));
    return runList(setName(name), chosen, brief);
  });
}

int exportTool(int argc, char** argv) {
  auto app = toolParser("export", tr("Writes the set in an exchange format. The circled digits 1 "
                                     "to 5 in front of the choices are taken off."));
  std::string name, format, output, encoding = "utf-8";
  bool bom = false, keepMarks = false, strict = false;
  app->add_option("NAME", name, tr("the base name of the set"))->type_name("");
  app->add_option("-f,--format", format,
                  fill(tr("{1} (default: by the output's extension, else csv)"),
                       {formatNameChoice()}))
      ->type_name("FORMAT");
  app->add_option("-o,--output", output,
                  tr("the file to write, - for the standard output (the default)"))
      ->type_name("FILE");
  CLI::Option* encodingOption =
      app->add_option("-e,--encoding", encoding, tr("utf-8 (the default) or cp932"))
          ->type_name("ENCODING");
  app->add_flag("--bom", bom, tr("begin with a UTF-8 byte-order mark"));
  app->add_flag("--keep-marks", keepMarks, tr("keep the choices' marks"));
  app->add_flag("--strict", strict,
                tr("refuse a text the format holds only in part (a blank at its end), instead of "
                   "a warning"));
  return parseAndRun(*app, argc, argv, [&] {
    if (name.empty()) throw UsageError(tr("the name of a set is missing"));
    ExportSettings settings;
    // "-o -" is the standard output, as for an import's "-".
    const bool toFile = !output.empty() && output != "-";
    settings.format = !format.empty() ? formatArgument(format)
                      : toFile         ? formatOfFileName(output).value_or(Format::Csv)
                                       : Format::Csv;
    settings.encoding = encodingArgument(encoding);
    settings.byteOrderMark = bom;
    settings.keepMarks = keepMarks;
    settings.strict = strict;
    const FormatRow& row = formatRow(settings.format);
    if (row.bytes == FormatRow::Bytes::Binary && (encodingOption->count() > 0 || bom))
      throw UsageError(fill(tr("{1} has no encoding to choose (--encoding, --bom)"), {row.title}));
    if (bom && settings.encoding != Encoding::Utf8)
      throw UsageError(tr("--bom is for UTF-8 only"));
    if (row.bytes == FormatRow::Bytes::Utf8 && settings.encoding != Encoding::Utf8)
      throw UsageError(fill(tr("{1} is always UTF-8"), {row.title}));
    // A workbook's bytes would reach the terminal as control sequences.
    if (row.bytes == FormatRow::Bytes::Binary && !toFile && ::isatty(STDOUT_FILENO))
      throw UsageError(fill(tr("{1} is not for a terminal: name the file with --output"),
                            {row.title}));
    const SetName set = setName(name);
    return runExport(set, settings, toFile ? std::optional<std::string>(output) : std::nullopt);
  });
}

int importTool(int argc, char** argv) {
  auto app = toolParser("import", tr("Reads a file that export writes into the set. Every text is "
                                     "checked first; on any problem nothing is written. A set "
                                     "that holds questions is changed only with --replace or "
                                     "--append."));
  std::string name, file, format, encoding = "utf-8", separator;
  bool replace = false, append = false, dryRun = false, skipOthers = false;
  app->add_option("NAME", name, tr("the base name of the set"))->type_name("");
  app->add_option("FILE", file, tr("the file to read, - for the standard input"))->type_name("");
  app->add_option("-f,--format", format,
                  fill(tr("{1} (default: by the file's extension, else csv)"), {formatNameChoice()}))
      ->type_name("FORMAT");
  CLI::Option* encodingOption =
      app->add_option("-e,--encoding", encoding, tr("utf-8 (the default) or cp932"))
          ->type_name("ENCODING");
  app->add_option("--separator", separator,
                  tr("the separator of a CSV file: , or ; (default: the one its first row uses)"))
      ->type_name("CHAR");
  app->add_flag("--replace", replace, tr("replace the questions the set holds"));
  app->add_flag("--append", append, tr("add the questions after the set's last"));
  app->add_flag("-n,--dry-run", dryRun, tr("check only; write nothing"));
  app->add_flag("--skip-others", skipOthers,
                tr("Moodle XML: leave out the questions that are no set's questions, with a "
                   "warning"));
  return parseAndRun(*app, argc, argv, [&] {
    if (name.empty() || file.empty())
      throw UsageError(tr("the name of a set and a file to read are needed"));
    if (replace && append) throw UsageError(tr("--replace and --append exclude each other"));
    const Format chosen = !format.empty() ? formatArgument(format)
                                          : formatOfFileName(file).value_or(Format::Csv);
    const Encoding read = encodingArgument(encoding);
    const FormatRow& row = formatRow(chosen);
    if (row.bytes == FormatRow::Bytes::Binary && encodingOption->count() > 0)
      throw UsageError(fill(tr("{1} has no encoding to choose (--encoding, --bom)"), {row.title}));
    ReadSettings settings;
    if (!separator.empty()) {
      if (chosen != Format::Csv) throw UsageError(tr("--separator is for CSV only"));
      if (separator != "," && separator != ";")
        throw UsageError(fill(tr("no separator {1} (, or ;)"), {Display::localeText(separator)}));
      settings.separator = separator[0];
    }
    settings.skipOthers = skipOthers;
    const ImportMode mode = replace ? ImportMode::Replace
                            : append ? ImportMode::Append
                                     : ImportMode::New;
    return runImport(setName(name), file, chosen, read, mode, dryRun, settings);
  });
}

// run gets the arguments from the tool's own name on, so its argv[0] is "check" and the like.
struct Tool {
  const char* name;
  int (*run)(int, char**);
};
// A tool added here is found by dispatch, but helpText and usageLine list the tools by hand and
// need it too.
constexpr Tool kTools[] = {{"check", check}, {"list", list}, {"export", exportTool},
                           {"import", importTool}};

int dispatch(int argc, char** argv, std::string_view version) {
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    if (argc > 2) throw UsageError(fill(tr("unexpected argument {1}"), {Display::localeText(argv[2])}));
    put(stdout, helpText());
    return kExitOk;
  }
  // quorle --window alone is the window (app/main.cpp): here it has more.
  if (first == "--window" && argc > 2)
    throw UsageError(fill(tr("unexpected argument {1}"), {Display::localeText(argv[2])}));
  if (first == "--version") {
    if (argc > 2) throw UsageError(fill(tr("unexpected argument {1}"), {Display::localeText(argv[2])}));
    put(stdout, "quorle " + std::string(version) + "\n");
    return kExitOk;
  }
  for (const Tool& tool : kTools) {
    if (first == tool.name) {
      try {
        return tool.run(argc - 1, argv + 1);
      } catch (const UsageError& e) {
        complain(std::string(tool.name) + ": " + e.message());
        put(stderr, fill(tr("Try \"quorle {1} --help\".\n"), {tool.name}));
        return kExitUsage;
      }
    }
  }
  throw UsageError(fill(first.size() > 0 && first[0] == '-' ? tr("unknown option {1}")
                                                             : tr("no tool {1}"),
                        {Display::localeText(first)}));
}

}  // namespace

int runCommandLine(int argc, char** argv, std::string_view version) {
  // Comes first, because the messages of all that follows go through tr.
  setUpMessages();
  int status = kExitUsage;
  try {
    status = dispatch(argc, argv, version);
  } catch (const UsageError& e) {
    complain(e.message());
    put(stderr, usageLine());
    return kExitUsage;
  }
  // Output is buffered, so a full disk may show only at this flush; ferror also catches a write
  // that failed earlier. The tool's own status is overridden, or a cut-off export could end as a
  // success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    complain(tr("cannot write the standard output"));
    return kExitProblems;
  }
  return status;
}

}  // namespace quorle::tools
