#pragma once
// Test builds only: a D-Bus object through which the end-to-end rig runs page
// scripts in a window by label and reads the windows' state.
#ifdef PELMORA_TESTING
typedef struct _GApplication GApplication;

namespace pelmora::shell {
class GtkShell;
void export_testing_bus(GtkShell& shell, GApplication* app);
}  // namespace pelmora::shell
#endif
