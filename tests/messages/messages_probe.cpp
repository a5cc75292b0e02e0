// Asks the message library and the help file that the path rule finds for
// this executable for error 75, and prints both in UTF-8:
//   message:<text or nothing>
//   help:<title or nothing>
#include <cstdio>

#include "console/help_file.h"
#include "runtime/encoding.h"
#include "runtime/message_library.h"

int main() {
  auto message = quorle::MessageLibrary::forThisProgram().lookupErrorMessage(75, 126);
  auto help = quorle::HelpFile::forThisProgram().helpTopic(75);
  std::printf("message:%s\n", message ? quorle::cp932ToUtf8(*message).c_str() : "");
  std::printf("help:%s\n", help ? quorle::cp932ToUtf8(help->first).c_str() : "");
  return 0;
}
