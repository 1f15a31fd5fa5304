#pragma once

#include <gio/gunixfdlist.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "dialog_gate.hpp"
#include "document_registry.hpp"
#include "tessavin/call_table.hpp"
#include "tessavin/permissions.hpp"

namespace tessavin::shell {

// Shell side of the bridge: receives each page call from the web process extension,
// judges it by the calling document and its frame's address, routes it through the call
// table and replies exactly once. Tells `documents` when a document goes, and when its web
// process ends and takes every document along.
class Bridge {
  public:
    Bridge(const PagePermissions& permissions, const CallTable& calls,
           const DocumentRegistry& documents)
        : permissions_(permissions), calls_(calls), documents_(documents) {}
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Serves the calls of every frame of `web_view`.
    void connect(WebKitWebView* web_view);

    struct IncomingCall {
        std::string_view frame_uri;
        std::string_view document_origin;  // "null" when opaque or no longer current
        std::string_view document;         // the calling document's token
        std::string name;
        std::string_view args_json;
        GVariant* long_texts;  // "a(stt)": long text members left out of the JSON; borrowed
        GUnixFDList* files;    // the memory file holding them first; borrowed, may be null
    };
    void handle(IncomingCall incoming, Responder responder) const;

    // Drops what the shell keeps for a document that is gone.
    void forget_document(std::string_view document) const { documents_.forget(document); }

  private:
    const PagePermissions& permissions_;
    const CallTable& calls_;
    const DocumentRegistry& documents_;
    DialogGate dialogs_;
};

}  // namespace tessavin::shell
