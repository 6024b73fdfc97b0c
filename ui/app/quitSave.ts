// A quit from the window's close button or the tray: the store keeps a change a moment before
// saving it, so the shell asks the main window to save first; the page then ends the program.
import { exitProgram, onQuitRequested } from '../bridge/bridge';
import { mailStore } from '../store/port';

let listening = false;

export function saveBeforeQuit(): void {
  if (listening) return;
  listening = true;
  void onQuitRequested(() => {
    void mailStore
      .getState()
      .flushBeforeQuit()
      .catch(() => undefined)
      .finally(() => void exitProgram().catch(() => undefined));
  }).catch(() => undefined);
}
