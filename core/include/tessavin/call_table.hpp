#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/call.hpp"
#include "tessavin/task_runner.hpp"

namespace tessavin {

// Every operation a page can call, own commands and the shell's service operations alike:
// its name, its handler, and where the handler runs. Adding an operation is one row here
// and its handler.
class CallTable {
  public:
    enum class Runs {
        Now,     // on the calling (main) thread; answers now or later, from a callback
        OnTask,  // on a task thread, for handlers that block (a dialog waited for)
    };
    using Handler = std::function<void(Call&)>;

    explicit CallTable(TaskRunner& tasks) : tasks_(tasks) {}

    void add(std::string name, Runs runs, Handler handler);

    bool has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

    // Every name in the table, in order.
    std::vector<std::string_view> names() const;

    // Runs the call's handler, or answers "Command {} not found". Whatever the handler does,
    // the call is answered exactly once: an argument error, out of memory, or any other
    // failure of a task becomes its answer.
    void route(Call call) const;

  private:
    struct Entry {
        Runs runs;
        Handler handler;
    };

    std::map<std::string, Entry, std::less<>> entries_;
    TaskRunner& tasks_;
};

// Runs `handler` for `call` on one of `runner`'s threads, answering the call exactly once
// whatever the handler does, as route does for a row that runs on a task.
void run_call_on(TaskRunner& runner, Call call, CallTable::Handler handler);

}  // namespace tessavin
