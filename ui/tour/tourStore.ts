// Each window's tour: the step shown, and what it remembers in the mailbox's settings.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { mailStore } from '../store/port';
import {
  chapterOf,
  chapterStart,
  nextMove,
  normalizeTourDone,
  openingState,
  previousState,
  tourChapters,
  unavailableState,
  type TourContext,
  type TourState,
} from './chapters';

export interface TourSettings {
  tourEnabled?: unknown;
  tourDone?: unknown;
}

export interface TourEnv {
  settings(): TourSettings | null;
  /** What the mailbox holds now: it decides which steps can exist. */
  context(): TourContext;
  save(patch: { tourEnabled?: boolean; tourDone?: string[] }): void;
}

export interface TourStoreState {
  state: TourState;
  /** The start-up offer was made in this window (it is made once, whatever remounts the host). */
  offered: boolean;
  open(chapter?: string): void;
  offerAtStart(allowed: boolean): void;
  close(): void;
  omit(): void;
  restart(): void;
  next(): void;
  previous(): void;
  unavailable(): void;
  setState(state: TourState): void;
}

export function createTourStore(env: TourEnv): StoreApi<TourStoreState> {
  const done = () => normalizeTourDone(env.settings()?.tourDone);
  const enabled = () => env.settings()?.tourEnabled !== false;
  // The chapters this opening of the tour has entered; see unavailableState.
  let entered = new Set<string>();
  return createStore<TourStoreState>()((setRaw, get) => {
    const set = ({ state }: { state: TourState }) => {
      if (!state) entered = new Set();
      else entered.add(state.chapter);
      setRaw({ state });
    };
    return {
      state: null,
      offered: false,
      open(chapter) {
        if (chapter) {
          chapterOf(chapter);
          const start = chapterStart(chapter, env.context()) ?? openingState(done(), env.context());
          if (start) set({ state: start });
          return;
        }
        if (!enabled()) return;
        const start = openingState(done(), env.context());
        if (start) set({ state: start });
      },
      offerAtStart(allowed) {
        if (get().offered) return;
        setRaw({ offered: true });
        if (allowed) get().open();
      },
      close() {
        set({ state: null });
      },
      omit() {
        env.save({ tourEnabled: false, tourDone: tourChapters.map((c) => c.id) });
        set({ state: null });
      },
      restart() {
        env.save({ tourEnabled: true, tourDone: [] });
        set({ state: openingState([], env.context()) });
      },
      next() {
        const current = get().state;
        if (!current) return;
        const move = nextMove(current, done(), env.context());
        if (move.done.length !== done().length) env.save({ tourDone: move.done });
        set({ state: move.state });
      },
      previous() {
        const current = get().state;
        if (current) set({ state: previousState(current, env.context()) });
      },
      unavailable() {
        const current = get().state;
        if (current) set({ state: unavailableState(current, done(), env.context(), [...entered]) });
      },
      setState(state) {
        set({ state });
      },
    };
  });
}

export function tourContextOf(mailbox: { accounts: readonly unknown[] } | null | undefined): TourContext {
  return { accounts: mailbox?.accounts.length ?? 0 };
}

export const tourStore = createTourStore({
  settings: () => mailStore.getState().mailbox?.settings ?? null,
  context: () => tourContextOf(mailStore.getState().mailbox),
  save: (patch) => mailStore.getState().setSettings(patch),
});

export function useTour<T>(selector: (s: TourStoreState) => T): T {
  return useStore(tourStore, selector);
}
