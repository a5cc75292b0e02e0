#pragma once
// The tools' messages: English in the source, in the user's language where
// a catalogue for it is installed (gettext, text domain "quorle"). The
// catalogues are found from where the program's own executable lies, never
// from the current directory.

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorle::tools {

// Binds the text domain to the catalogue folder of this program (the
// installed layout, else the build tree) and makes it the default. The
// messages come in the locale's character set.
void setUpMessages();

// The message in the user's language (the catalogue's keyword: tr).
const char* tr(const char* message);

// The text with {1}, {2}, ... replaced by the arguments (a translation may
// put them in another order); "{{" stands for "{".
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// A number in digits, grouped by commas from four digits on (65,530).
std::string grouped(unsigned long long n);

}  // namespace quorle::tools
