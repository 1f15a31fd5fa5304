#pragma once

#include <webkit2/webkit2.h>

#include "tessavin/responder.hpp"

namespace tessavin::shell {

// The reply parameters for an outcome. A string result travels as its raw UTF-8
// bytes, moved into the message without escaping; any other value as JSON text.
GVariant* encode_reply(Outcome outcome);

// A responder sink that replies to `message`; callable from any thread, the reply
// itself is sent on the main loop.
Responder::Sink reply_sink(WebKitUserMessage* message);

}  // namespace tessavin::shell
