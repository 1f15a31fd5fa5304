// A static file server on 127.0.0.1 for running and testing the editor page locally.
//
//   tessavin-devserver --root DIR --port N --cert PEM --key PEM [--http] [--record FILE]
//                      [--isolated]
//
// Serves the files under DIR (".php" as HTML), never anything outside it and no
// directory listings. Prints "listening on PORT" once it accepts connections (port 0
// picks a free one) and stops on SIGTERM or SIGINT. With --record, each POST to
// /__record appends its body and a line feed to FILE, so that test pages can report.
// A POST to /__sink reads its body, keeps none of it and answers 204: the upload
// path without the server's own storage, for benchmarks. GET /__download/NAME answers a
// file to save, as a site offers one: "Content-Disposition: attachment; filename=NAME"
// and a short text (with ?inline, no such header and a type no browser shows), for
// tests that a page's downloads write nothing. --isolated makes the pages
// cross-origin isolated, which gives their clock (performance.now()) a fine step.
// The editor page (/notepad.php) is never shown inside another page's frame.

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr char kHost[] = "127.0.0.1";
constexpr char kEditorPage[] = "/notepad.php";
constexpr char kUsage[] =
    "usage: tessavin-devserver --root DIR --port N --cert PEM --key PEM [--http] [--record "
    "FILE] [--isolated]\n";

struct Options {
    std::string root;
    int port = -1;
    std::string cert;
    std::string key;
    bool plain_http = false;
    std::string record_file;
    bool isolated = false;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--http") {
            options.plain_http = true;
            continue;
        }
        if (arg == "--isolated") {
            options.isolated = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--root") {
            options.root = value;
        } else if (arg == "--cert") {
            options.cert = value;
        } else if (arg == "--key") {
            options.key = value;
        } else if (arg == "--record") {
            options.record_file = value;
        } else if (arg == "--port") {
            try {
                std::size_t used = 0;
                options.port = std::stoi(value, &used);
                if (used != value.size() || options.port < 0 || options.port > 65535) {
                    return std::nullopt;
                }
            } catch (const std::exception&) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    const bool tls_ready = options.plain_http || (!options.cert.empty() && !options.key.empty());
    if (options.root.empty() || options.port < 0 || !tls_ready) return std::nullopt;
    return options;
}

std::unique_ptr<httplib::Server> make_server(const Options& options) {
    if (options.plain_http) return std::make_unique<httplib::Server>();
    return std::make_unique<httplib::SSLServer>(options.cert.c_str(), options.key.c_str());
}

void serve_files(httplib::Server& server, const std::string& root) {
    const std::pair<const char*, const char*> types[] = {
        {"php", "text/html; charset=utf-8"},      {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},       {"json", "application/json; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},     {"svg", "image/svg+xml"},
    };
    for (const auto& [extension, type] : types) {
        server.set_file_extension_and_mimetype_mapping(extension, type);
    }
    // The library refuses paths that climb out of the mount point and lists no folders.
    server.set_mount_point("/", root);
}

void record_posts(httplib::Server& server, const std::string& file) {
    auto lock = std::make_shared<std::mutex>();
    server.Post("/__record",
                [file, lock](const httplib::Request& request, httplib::Response& response) {
                    std::lock_guard guard(*lock);
                    std::ofstream out(file, std::ios::app | std::ios::binary);
                    out << request.body << '\n';
                    response.status = out ? 204 : 500;
                });
}

void discard_posts(httplib::Server& server) {
    server.Post("/__sink", [](const httplib::Request&, httplib::Response& response,
                              const httplib::ContentReader& read_body) {
        read_body([](const char*, std::size_t) { return true; });
        response.status = 204;
    });
}

void offer_downloads(httplib::Server& server) {
    server.Get(R"(/__download/([A-Za-z0-9._-]+))", [](const httplib::Request& request,
                                                      httplib::Response& response) {
        const std::string name = request.matches[1];
        if (request.has_param("inline")) {
            response.set_content("contenu téléchargé\n", "application/octet-stream");
            return;
        }
        response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
        response.set_content("contenu téléchargé\n", "text/plain; charset=utf-8");
    });
}

// A page that framed the editor would have it type and act under the user's pointer with the
// editor's rights to the files: the same two headers as the deployment notes in the README.
void refuse_framing_of_the_editor(httplib::Server& server) {
    server.set_post_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.path != kEditorPage) return;
            response.set_header("Content-Security-Policy", "frame-ancestors 'none'");
            response.set_header("X-Frame-Options", "DENY");
        });
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    if (!std::filesystem::is_directory(options->root)) {
        std::cerr << "tessavin-devserver: not a folder: " << options->root << '\n';
        return 2;
    }

    // Stop signals are taken by one thread, so the server can be stopped safely.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const auto server = make_server(*options);
    if (!server->is_valid()) {
        std::cerr << "tessavin-devserver: cannot load the certificate or key\n";
        return 1;
    }
    // Not the library's default SO_REUSEPORT: a second server on a busy port must fail, not
    // silently share the port's connections with the first.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    serve_files(*server, options->root);
    // The library's defaults close a connection after 5 requests and let small writes
    // wait for delayed acknowledgements (40 ms a request), unlike real servers.
    server->set_keep_alive_max_count(10000);
    server->set_tcp_nodelay(true);
    // Debian's library compresses text with Brotli at its slowest level (about 1.8 s per MB
    // here): loopback gains nothing from it, so no request is offered compression.
    server->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The library hands the request it owns as const; nothing else reads this header.
        const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    discard_posts(*server);
    offer_downloads(*server);
    refuse_framing_of_the_editor(*server);
    if (options->isolated) {
        server->set_default_headers({{"Cross-Origin-Opener-Policy", "same-origin"},
                                     {"Cross-Origin-Embedder-Policy", "require-corp"}});
    }
    if (!options->record_file.empty()) record_posts(*server, options->record_file);

    const int port = options->port == 0
                         ? server->bind_to_any_port(kHost)
                         : (server->bind_to_port(kHost, options->port) ? options->port : -1);
    if (port < 0) {
        std::cerr << "tessavin-devserver: cannot listen on " << kHost << ':' << options->port
                  << '\n';
        return 1;
    }

    std::atomic<bool> stopping = false;
    std::thread stopper([&server, &stopping, stop_signals] {
        int received = 0;
        sigwait(&stop_signals, &received);
        stopping = true;
        server->stop();
    });
    std::cout << "listening on " << port << std::endl;
    const bool served = server->listen_after_bind();
    // Wake the stopper when the server ended by itself.
    if (!stopping) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served || stopping ? 0 : 1;
}
