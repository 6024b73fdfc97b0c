// This window's store, built once from the page address, with the hook the views use.
import { useStore } from 'zustand';
import { focusLetterWindow, onLetterWindowDestroyed, openLetterWindow, showCurrentWindow, emitToMain, windowExists } from '../app/windows';
import { isDesktop, setNotificationClickHandler } from '../bridge/bridge';
import { listen } from '../bridge/events';
import { windowRole } from '../app/routes';
import { refreshPresence } from '../notices/presence';
import { quietQueue } from '../notices/quietQueue';
import { createQuietResume } from '../notices/resume';
import { announceArrivals, announceReturning, shellNoticeServices } from '../notices/route';
import { createTransport, queueFor, transportChoice } from '../sync/choice';
import { fetchQuotedInline } from '../compose/fetchQuoted';
import { createMailStore, type MailState } from './mailStore';
import type { StoreEnv } from './state';

function browserEnv(): StoreEnv {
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
    onNotificationClick: (handler) => setNotificationClickHandler(handler),
    announce: (messages, settings, rules, returning) => (returning ? announceReturning : announceArrivals)(messages, settings, rules),
    windows: { openLetterWindow, focusLetterWindow, onLetterWindowDestroyed, showCurrentWindow, windowExists },
    fetchInline: (message, cids) => fetchQuotedInline(mailStore.getState().mailbox?.accounts ?? [], message, cids),
  };
}

export const mailStore = createMailStore(browserEnv());

// The main window shows what full screen held back once the user is back.
if (typeof window !== 'undefined' && windowRole(window.location.search) === 'main') {
  const resume = createQuietResume({
    settings: () => mailStore.getState().mailbox?.settings ?? null,
    readPresence: () => refreshPresence(),
    take: () => quietQueue.take(),
    services: shellNoticeServices,
  });
  mailStore.subscribe((state, previous) => {
    if (state.mailbox?.settings !== previous.mailbox?.settings) resume.update();
  });
}

export function useMailStore<T>(selector: (state: MailState) => T): T {
  return useStore(mailStore, selector);
}

export type { MailState };
