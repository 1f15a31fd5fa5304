#include "tessavin/call_table.hpp"

#include <memory>
#include <new>

#include "tessavin/files.hpp"

namespace tessavin {
namespace {

// Runs a handler, turning what it may throw into the call's answer.
void run_answering(const CallTable::Handler& handler, Call& call) {
    try {
        handler(call);
    } catch (const ArgumentError&) {
        // Already answered with the argument error.
    } catch (const std::bad_alloc&) {
        call.respond(Outcome::failure(std::string(kOutOfMemoryReason)));
    }
}

}  // namespace

void run_call_on(TaskRunner& runner, Call call, CallTable::Handler handler) {
    // Shared because the task runner takes copyable functions; the responder answers from
    // its destructor if the task is dropped without running.
    auto pending = std::make_shared<Call>(std::move(call));
    runner.spawn([pending, handler = std::move(handler)] {
        try {
            run_answering(handler, *pending);
        } catch (...) {
            // Never let a failure escape into the runner's thread.
            pending->respond(Outcome::failure(unanswered_call_message(pending->name)));
        }
    });
}

void CallTable::add(std::string name, Runs runs, Handler handler) {
    entries_.insert_or_assign(std::move(name), Entry{runs, std::move(handler)});
}

std::vector<std::string_view> CallTable::names() const {
    std::vector<std::string_view> names;
    for (const auto& [name, entry] : entries_) names.push_back(name);
    return names;
}

void CallTable::route(Call call) const {
    const auto found = entries_.find(call.name);
    if (found == entries_.end()) {
        call.respond(Outcome::failure(unknown_command_message(call.name)));
        return;
    }
    call.responder.set_operation(call.name);
    const Entry& entry = found->second;
    if (entry.runs == Runs::Now) {
        run_answering(entry.handler, call);
        return;
    }
    run_call_on(tasks_, std::move(call), entry.handler);
}

}  // namespace tessavin
