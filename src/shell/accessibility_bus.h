#pragma once
// WebKit asks the session bus for the accessibility bus's address, and waits for the answer,
// when the first page loads; a session that has not started that bus yet starts it then.

namespace pelmora::shell {

// Asks for the address now without waiting, so the bus is up by the first load. Nothing
// is asked when WebKit will not ask either (the address is in the environment).
void wake_accessibility_bus();

}  // namespace pelmora::shell
