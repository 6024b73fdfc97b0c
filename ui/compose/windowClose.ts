// A compose window's close request: the shell asks the page, which may keep the window open.
import { listen } from '../bridge/events';
import { invokeOk, isDesktop } from '../bridge/bridge';
import { closeCurrentWindow, showCurrentWindow } from '../app/windows';

/** The event the shell sends a compose window instead of closing it. */
export const CLOSE_REQUEST_EVENT = 'window:close-requested';

/** `ask` answers true when the window may close now; otherwise it has opened the closing dialog. */
export function onCloseRequest(ask: () => boolean): () => void {
  if (!isDesktop()) return () => undefined;
  const stop = listen(CLOSE_REQUEST_EVENT, () => {
    if (ask()) void closeCurrentWindow();
    else void showCurrentWindow();
  });
  // Only a page that answers close requests gets them; any other window closes as usual.
  void invokeOk('window:close_veto', { enabled: true });
  return () => {
    stop();
    void invokeOk('window:close_veto', { enabled: false });
  };
}
