#include <variant>

#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"

namespace tessavin {
namespace {

std::string read_failure_message(std::string_view path, std::string_view reason) {
    return "Lecture impossible de " + std::string(path) + " : " + std::string(reason);
}

}  // namespace

Outcome read_text_file(const std::string& path) {
    auto read = read_utf8_file(path);
    if (const auto* failure = std::get_if<IoFailure>(&read)) {
        return Outcome::failure(read_failure_message(path, failure->reason));
    }
    return Outcome::success(Json(std::get<std::string>(std::move(read))));
}

Outcome write_text_file(const std::string& path, std::string_view content) {
    if (const auto failure = write_file_in_place(path, content)) {
        return Outcome::failure("Écriture impossible : " + failure->reason);
    }
    return Outcome::success(nullptr);
}

Outcome open_from_arg(AppState& state) {
    auto path = state.take_launch_path();
    if (!path) {
        return Outcome::success(nullptr);
    }
    auto read = read_utf8_file(*path);
    if (const auto* failure = std::get_if<IoFailure>(&read)) {
        return Outcome::failure(read_failure_message(*path, failure->reason));
    }
    Json answer = Json::object();
    answer["path"] = std::move(*path);
    answer["content"] = std::get<std::string>(std::move(read));
    return Outcome::success(std::move(answer));
}

}  // namespace tessavin
