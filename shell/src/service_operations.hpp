#pragma once

#include "services.hpp"

// One function per service operation; each answers its call exactly once.
namespace tessavin::shell::operations {

void app_name(ServiceCall& call, const ServiceContext& context);
void app_version(ServiceCall& call, const ServiceContext& context);
void app_identifier(ServiceCall& call, const ServiceContext& context);
void app_shell_version(ServiceCall& call, const ServiceContext& context);

void window_title(ServiceCall& call, const ServiceContext& context);
void window_inner_size(ServiceCall& call, const ServiceContext& context);
void window_is_maximized(ServiceCall& call, const ServiceContext& context);
void window_toggle_maximize(ServiceCall& call, const ServiceContext& context);

void dialog_message(ServiceCall& call, const ServiceContext& context);
void dialog_open(ServiceCall& call, const ServiceContext& context);
void dialog_save(ServiceCall& call, const ServiceContext& context);

void opener_open_url(ServiceCall& call, const ServiceContext& context);
void opener_reveal_item_in_dir(ServiceCall& call, const ServiceContext& context);

}  // namespace tessavin::shell::operations
