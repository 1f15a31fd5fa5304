/*
 * Turns away downloads and loads of dropped addresses, and passes the names of refused downloads
 * to the page. Policy decisions on the view catch a response before it becomes a download, and the
 * context's download-started signal catches those that begin anyway; both end in
 * RefusedDownloads::refused. There a name answers the waiting calls at once or is queued for the
 * next wait(). A dropped address is refused silently, with no name reported.
 */
#include "window_navigation.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tessavin/commands.hpp"
#include "tessavin/text.hpp"
#include "window_drops.hpp"

namespace tessavin::shell {
namespace {

// The name a site gives the file, else the last part of its address.
std::string file_name(WebKitURIResponse* response, const char* uri) {
    if (response != nullptr) {
        const char* suggested = webkit_uri_response_get_suggested_filename(response);
        if (suggested != nullptr && *suggested != '\0') return lossy_text(suggested);
    }
    g_autoptr(GUri) parsed = g_uri_parse(uri != nullptr ? uri : "", G_URI_FLAGS_NONE, nullptr);
    if (parsed != nullptr) {
        g_autofree char* base = g_path_get_basename(g_uri_get_path(parsed));
        g_autofree char* name = g_uri_unescape_string(base, nullptr);
        // A path of /files/report.zip gives "report.zip". A path of "/" gives "/" and an empty one
        // gives ".", neither of which names a file, so the whole address is used instead.
        if (name != nullptr && g_strcmp0(name, "/") != 0 && g_strcmp0(name, ".") != 0) {
            return lossy_text(name);
        }
    }
    return lossy_text(uri != nullptr ? uri : "");
}

bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    // A response that did not come over HTTP may carry no headers, and then counts as no
    // attachment.
    if (headers == nullptr) return false;
    g_autofree char* disposition = nullptr;
    return soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
           g_ascii_strcasecmp(disposition, "attachment") == 0;
}

gboolean decide_response(WebKitResponsePolicyDecision* decision, RefusedDownloads& refusals) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    // Both conditions are needed: a type the engine can display is still refused when the site
    // sends it as an attachment.
    if (webkit_response_policy_decision_is_mime_type_supported(decision) &&
        !is_attachment(response)) {
        return FALSE;  // the engine's own decision: show it
    }
    refusals.refused(file_name(response, webkit_uri_response_get_uri(response)));
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer refusals) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision),
                               *static_cast<RefusedDownloads*>(refusals));
    }
    // New-window requests are left to the engine's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // A drop's load looks like the shell's own loads and the start page's move to the editor
    // (no link, no gesture): only its address tells it apart.
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER &&
        is_dropped_address(
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// Cancelled before the engine has chosen where to write.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer refusals) {
    webkit_download_cancel(download);
    static_cast<RefusedDownloads*>(refusals)->refused(
        file_name(webkit_download_get_response(download),
                  webkit_uri_request_get_uri(webkit_download_get_request(download))));
}

}  // namespace

// At most one of the two lists holds anything: names queue up only while nobody waits, and wait()
// queues a call only when no name is left.
void RefusedDownloads::refused(std::string name) {
    if (waiting_.empty()) {
        // With 16 names kept, a 17th pushes out the oldest.
        if (unseen_.size() == kMaxUnseenRefusals) unseen_.pop_front();
        unseen_.push_back(std::move(name));
        return;
    }
    // The list is taken out first, so a wait made while answering is kept for the next refusal.
    // Every waiting document gets the same name, hence the copy for each.
    for (auto& wait : std::exchange(waiting_, {})) {
        wait.responder.respond(Outcome::success(Json{{"name", name}}));
    }
}

void RefusedDownloads::wait(Call& call) {
    forget(call.document);
    if (!unseen_.empty()) {
        // One name per call: after three unseen refusals, the page needs three waits to learn of
        // them all.
        call.respond(Outcome::success(Json{{"name", std::move(unseen_.front())}}));
        unseen_.pop_front();
        return;
    }
    waiting_.push_back({call.document, std::move(call.responder)});
}

void RefusedDownloads::forget(std::string_view document) {
    std::erase_if(waiting_, [&](const Wait& wait) { return wait.document == document; });
}

void RefusedDownloads::forget_all() {
    waiting_.clear();
}

void keep_window_for_the_editor(WebKitWebContext* context, WebKitWebView* web_view,
                                RefusedDownloads& refusals) {
    g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), &refusals);
    // This signal belongs to the context, so it covers downloads that never passed through the
    // view's policy decisions.
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &refusals);
}

}  // namespace tessavin::shell
