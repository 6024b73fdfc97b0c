/*
 * Declares the command that sends one message through a mailbox's server.
 */
#pragma once
#include "app/app.h"
#include "mime/export_message.h"
#include "net/server_settings.h"

namespace pelmora::mail {

Json mail_send(App& app, const MailServerArgs& m, const ExportMessage& message);

}  // namespace pelmora::mail
