#include "app/typed_rescue.h"

#include <langinfo.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "store/file_system.h"

std::optional<quorle::Rescue> rescueTypedTexts(const quorle::EditorDialogue& dialogue) noexcept {
  try {
    const std::optional<quorle::UnsavedQuestion> unsaved = dialogue.unsavedQuestion();
    if (!unsaved) return std::nullopt;
    quorle::RescueSetting setting;
    std::error_code error;
    setting.currentDirectory = std::filesystem::current_path(error).string();
    if (const char* state = std::getenv("XDG_STATE_HOME")) setting.stateHome = state;
    if (const char* home = std::getenv("HOME")) setting.home = home;
    const char* codeset = nl_langinfo(CODESET);
    setting.utf8Locale = codeset != nullptr && std::string_view(codeset) == "UTF-8";
    if (codeset != nullptr && *codeset != '\0') setting.codeset = codeset;
    setting.now = std::time(nullptr);
    return quorle::rescueQuestion(*unsaved, dialogue.baseName().view(), quorle::realFileSystem(),
                                  setting);
  } catch (...) {
    return std::nullopt;
  }
}
