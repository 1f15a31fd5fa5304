/*
 * Declares the service operations with one common signature, so that a table can hold them as
 * plain function pointers and run them by name. Those that finish later move the responder out of
 * the call before they return.
 */
#pragma once

#include "services.hpp"

// One function per service operation; each answers its call exactly once.
namespace tessavin::shell::operations {

void app_name(Call& call, const ServiceContext& context);
void app_version(Call& call, const ServiceContext& context);
void app_identifier(Call& call, const ServiceContext& context);
void app_shell_version(Call& call, const ServiceContext& context);

// Each of these answers with a failure when the main window is gone.
void window_title(Call& call, const ServiceContext& context);
void window_inner_size(Call& call, const ServiceContext& context);
void window_is_maximized(Call& call, const ServiceContext& context);
void window_toggle_maximize(Call& call, const ServiceContext& context);

void dialog_message(Call& call, const ServiceContext& context);
void dialog_open(Call& call, const ServiceContext& context);
void dialog_save(Call& call, const ServiceContext& context);

void opener_open_url(Call& call, const ServiceContext& context);
void opener_reveal_item_in_dir(Call& call, const ServiceContext& context);

}  // namespace tessavin::shell::operations
