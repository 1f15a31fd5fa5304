#pragma once

#include <webkit2/webkit2.h>

namespace tessavin::shell {

// Serves the application origin tessavin://localhost/: the packed start page for
// "/index.html", 404 for anything else.
void register_app_scheme(WebKitWebContext* context);

}  // namespace tessavin::shell
