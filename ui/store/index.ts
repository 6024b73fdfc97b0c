// This window's store, with the hook the views use. The program's start (app/) hands it the
// window's environment once; the store itself builds none, so it imports nothing above it.
import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { createMailStore, type MailState } from './mailStore';
import type { StoreEnv } from './state';

let made: StoreApi<MailState> | null = null;
let envOfWindow: (() => StoreEnv) | null = null;

/** Gives the window's environment; the store is made from it at its first use. */
export function provideStoreEnv(env: () => StoreEnv): void {
  if (made) throw new Error('The window store is already made: its environment comes before its first use.');
  envOfWindow = env;
}

function windowStore(): StoreApi<MailState> {
  if (made) return made;
  if (!envOfWindow) throw new Error('The window store has no environment: the program start provides it.');
  made = createMailStore(envOfWindow());
  return made;
}

/** The window's store; each call reaches the one made from the provided environment. */
export const mailStore: StoreApi<MailState> = {
  getState: () => windowStore().getState(),
  getInitialState: () => windowStore().getInitialState(),
  setState: ((...args: Parameters<StoreApi<MailState>['setState']>) => windowStore().setState(...args)) as StoreApi<MailState>['setState'],
  subscribe: (listener) => windowStore().subscribe(listener),
};

export function useMailStore<T>(selector: (state: MailState) => T): T {
  return useStore(mailStore, selector);
}

export type { MailState };
export type { StoreEnv, WindowCalls, AnnouncedList } from './state';
