#pragma once
// How WebKit is set up for our own pages: nothing of WebKit's polls while the program
// sits idle.
#include <webkit2/webkit2.h>

namespace pelmora::shell {

// Before any thread starts: WebKit reads its environment when the first context is made.
void prepare_web_engine_environment();

// Programs we start (a browser for a link) get the user's environment, not these settings.
void leave_out_web_engine_environment(GAppLaunchContext* context);

// The settings every window's view starts from.
WebKitSettings* new_page_settings();

}  // namespace pelmora::shell
