#pragma once

#include <optional>

#include "tessavin/call_table.hpp"
#include "tessavin/encodings.hpp"

namespace tessavin {

class AppState;
class FileDialogs;
class WindowLocks;

// Everything the own commands reach besides their page arguments.
struct CommandContext {
    AppState& state;
    FileDialogs& dialogs;
    WindowLocks& windows;
    // Where files are read and saved: never the main thread, which a slow disk, a mount
    // that hangs or a pipe would hold, and the window with it.
    TaskRunner& io;
};

// The call's `encoding`, a name as text_encodings answers it: required, or else absent or null.
std::optional<Encoding> take_encoding(Call& call, bool required);

// Adds the own commands (open_from_arg, read_text_file, ...) to the call table.
void add_own_commands(CallTable& table, CommandContext context);

}  // namespace tessavin
