#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/file_system.hpp"
#include "tessavin/outcome.hpp"
#include "tessavin/owned_fd.hpp"

namespace tessavin {

// Which of the program's windows are open, as the kernel knows it. Each window (its own
// process) holds a lock on a file named after the window's id for as long as it lives; a
// window that crashed or was killed let go of its lock with its process, so a window that
// starts tells at once which of the sessions and drafts it finds are left by windows gone.
//
// The files live in one folder shared by every window of the user (beside the pages'
// storage, which they speak of). A window id is 1 to 32 lowercase letters or digits, a
// hyphen, then 1 to 32 more: nothing else ever names a file there.
//
// Used from the main thread only, like the commands that reach it.
class WindowLocks {
  public:
    explicit WindowLocks(std::filesystem::path folder, FileSystem& system = real_file_system());
    // Lets go of the window's lock: the window closed.
    ~WindowLocks() { let_go(); }
    WindowLocks(const WindowLocks&) = delete;
    WindowLocks& operator=(const WindowLocks&) = delete;

    // Holds `id`'s lock from now on, in place of the one held before (a page loaded again
    // names its window anew). Null, or "Fenêtre non signalée comme ouverte : {reason}".
    Outcome hold(const std::string& id);

    // Lets go of the lock held, if any, and removes its file: the page that held it is gone.
    void let_go();

    // The id whose lock this program holds, or "" when it holds none.
    std::string held_id();

    // Those of `ids` whose lock a window holds now (this one's own included), in their order.
    // An id no window could hold is not held.
    std::vector<std::string> held(const std::vector<std::string>& ids);

  private:
    std::filesystem::path file_of(std::string_view id) const;
    // Removes the files of windows gone: their locks are free.
    void sweep();

    std::filesystem::path folder_;
    FileSystem& system_;
    OwnedFd lock_;
    std::string id_;
};

// Whether `id` has the shape of a window id (see above).
bool is_window_id(std::string_view id);

}  // namespace tessavin
