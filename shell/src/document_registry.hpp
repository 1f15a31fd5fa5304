#pragma once

#include <concepts>
#include <functional>
#include <string_view>
#include <vector>

namespace tessavin::shell {

// What the shell keeps for the page's documents (streams, watches, calls waiting for an event),
// each kind in an object of its own that run_shell owns.
template <typename T>
concept KeepsDocuments = requires(T& kept, std::string_view document) {
    kept.forget(document);  // a document is gone: drop what it left
    kept.forget_all();      // the web process ended: every document is gone
};

// The objects that keep something for a document, told together when one goes or all do.
// Main thread only; the objects outlive the registry.
class DocumentRegistry {
  public:
    template <KeepsDocuments... Kept>
    explicit DocumentRegistry(Kept&... kept) {
        (keepers_.push_back({[&kept](std::string_view document) { kept.forget(document); },
                             [&kept] { kept.forget_all(); }}),
         ...);
    }
    DocumentRegistry(const DocumentRegistry&) = delete;
    DocumentRegistry& operator=(const DocumentRegistry&) = delete;

    void forget(std::string_view document) const {
        for (const auto& keeper : keepers_) keeper.forget(document);
    }

    void forget_all() const {
        for (const auto& keeper : keepers_) keeper.forget_all();
    }

  private:
    struct Keeper {
        std::function<void(std::string_view)> forget;
        std::function<void()> forget_all;
    };

    std::vector<Keeper> keepers_;
};

}  // namespace tessavin::shell
