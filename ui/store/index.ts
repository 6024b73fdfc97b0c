// This window's store, built once from the page address, with the hook the views use.
import { useStore } from 'zustand';
import { focusLetterWindow, onLetterWindowDestroyed, openLetterWindow, showCurrentWindow, emitToMain } from '../app/windows';
import { isDesktop, setNotificationClickHandler } from '../bridge/bridge';
import { listen } from '../bridge/events';
import { announceArrivals, announceReturning } from '../notices/route';
import { createTransport, queueFor, transportChoice } from '../sync/choice';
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
    announce: (messages, settings, rules, returning) =>
      (returning ? announceReturning : announceArrivals)(messages, settings, rules),
    windows: { openLetterWindow, focusLetterWindow, onLetterWindowDestroyed, showCurrentWindow },
  };
}

export const mailStore = createMailStore(browserEnv());

export function useMailStore<T>(selector: (state: MailState) => T): T {
  return useStore(mailStore, selector);
}

export type { MailState };
