// A compose window's close request: the shell asks the page, which may keep the window open.
import { listen } from '../bridge/events';
import { isDesktop } from '../bridge/bridge';
import { closeCurrentWindow, showCurrentWindow } from '../app/windows';

/** The event the shell sends a compose window instead of closing it. */
export const CLOSE_REQUEST_EVENT = 'window:close-requested';

/** `ask` answers true when the window may close now; otherwise it has opened the closing dialog. */
export function onCloseRequest(ask: () => boolean): () => void {
  if (!isDesktop()) return () => undefined;
  return listen(CLOSE_REQUEST_EVENT, () => {
    if (ask()) void closeCurrentWindow();
    else void showCurrentWindow();
  });
}
