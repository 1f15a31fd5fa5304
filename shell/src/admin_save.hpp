#pragma once

#include "tessavin/call.hpp"
#include "tessavin/task_runner.hpp"

namespace tessavin::shell {

// `save_as_administrator` {path, content, encoding}: the text, converted as save_text_file
// converts it, goes through a pipe to the save helper, which pkexec runs as root once polkit
// allows com.tessavin.notepad.save (a password asked for, kept a few minutes). On `io`: pkexec
// waits there while the user authenticates. Answers {stamp}, null when the user dismissed the
// authentication, {unencodable} as save_text_file, or the helper's French refusal.
void save_as_administrator(Call& call, TaskRunner& io);

}  // namespace tessavin::shell
