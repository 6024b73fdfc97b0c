// The composition root of a window's store: the real transport, windows, notices, reminders and
// file calls, built from the page address and handed to the store at the program's start.
import { attachmentBytesSource } from '../attachments/bytes';
import { isDesktop, setNotificationClickHandler } from '../bridge/bridge';
import { listen } from '../bridge/events';
import { reminderDelivery } from '../calendar/reminders/deliver';
import { fetchQuotedInline } from '../compose/fetchQuoted';
import { mailImportPick } from '../import/commands';
import { announcedList } from '../notices/announced';
import { announceArrivals, announceReturning } from '../notices/route';
import { mailStore, type StoreEnv } from '../store/port';
import { createTransport, queueFor, transportChoice } from '../sync/choice';
import { emitToMain, focusLetterWindow, onLetterWindowDestroyed, openLetterWindow, showCurrentWindow, windowExists } from './windows';

export function browserEnv(): StoreEnv {
  const search = typeof window === 'undefined' ? '' : window.location.search;
  const desktop = isDesktop();
  const choice = transportChoice(typeof window === 'undefined' ? null : search, desktop);
  return {
    search,
    desktop: isDesktop,
    transport: createTransport(choice),
    queue: queueFor(choice),
    emitToMain,
    listen: (event, handler) => (isDesktop() ? listen(event, (e) => handler(e.payload, e.source)) : () => undefined),
    onOnline: (handler) => {
      window.addEventListener('online', handler);
      return () => window.removeEventListener('online', handler);
    },
    reducedMotion: () => typeof window !== 'undefined' && !!window.matchMedia?.('(prefers-reduced-motion: reduce)').matches,
    publish: (name, value) => {
      (window as unknown as Record<string, unknown>)[name] = value;
    },
    announced: announcedList,
    announce: (messages, settings, rules, returning) => void (returning ? announceReturning : announceArrivals)(messages, settings, rules),
    remind: reminderDelivery(),
    // A click on a system notification brings the main window forward, as the notice windows' answers do.
    onNotificationClick: (handler) =>
      setNotificationClickHandler((id) => {
        if (desktop) void showCurrentWindow();
        handler(id);
      }),
    pickMailFiles: mailImportPick,
    fetchInline: (message, cids) => fetchQuotedInline(mailStore.getState().mailbox?.accounts ?? [], message, cids),
    attachmentBytes: attachmentBytesSource,
    windows: { openLetterWindow, focusLetterWindow, onLetterWindowDestroyed, showCurrentWindow, windowExists },
  };
}
