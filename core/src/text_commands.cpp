#include <variant>

#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/files.hpp"

namespace tessavin {
namespace {

std::string read_failure_message(std::string_view path, std::string_view reason) {
    return "Lecture impossible de " + std::string(path) + " : " + std::string(reason);
}

Json part_json(TextStreams::Part part) {
    Json answer = Json::object();
    answer["text"] = std::move(part.text);
    answer["loaded"] = part.loaded;
    answer["size"] = part.size;
    answer["done"] = part.done;
    return answer;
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

Outcome open_text_stream(AppState& state, std::string_view document, const std::string& path) {
    auto read = read_utf8_file(path);
    if (const auto* failure = std::get_if<IoFailure>(&read)) {
        return Outcome::failure(read_failure_message(path, failure->reason));
    }
    auto opened = state.streams().open(document, std::get<std::string>(std::move(read)));
    if (!opened) {
        return Outcome::failure(read_failure_message(
            path, "trop de fichiers en cours d’ouverture (" +
                      std::to_string(TextStreams::kMaxOpenPerDocument) + " au plus)"));
    }
    Json answer = part_json(std::move(opened->second));
    answer["stream"] = std::move(opened->first);
    return Outcome::success(std::move(answer));
}

Outcome open_launch_stream(AppState& state, std::string_view document) {
    auto path = state.take_launch_path();
    if (!path) {
        return Outcome::success(nullptr);
    }
    Outcome opened = open_text_stream(state, document, *path);
    if (!opened.ok()) {
        return opened;
    }
    Json answer = std::move(opened).value();
    answer["path"] = std::move(*path);
    return Outcome::success(std::move(answer));
}

Outcome read_text_stream(AppState& state, std::string_view document, std::string_view stream) {
    auto part = state.streams().next(document, stream);
    if (!part) {
        return Outcome::failure("Lecture impossible : flux " + std::string(stream) +
                                " inconnu ou déjà terminé");
    }
    return Outcome::success(part_json(*std::move(part)));
}

Outcome close_text_stream(AppState& state, std::string_view document, std::string_view stream) {
    state.streams().close(document, stream);
    return Outcome::success(nullptr);
}

}  // namespace tessavin
