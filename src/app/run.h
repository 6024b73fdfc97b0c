#pragma once

namespace pelmora {

// The one start-up routine: registers the services, the managed states and the
// hooks, builds the application context and runs the event loop. Answers the
// process exit code; in practice it ends the process itself.
int run();

}  // namespace pelmora
