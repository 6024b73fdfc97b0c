// Each window's tour: the step shown, and what it remembers in the mailbox's settings.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { mailStore } from '../store/port';
import { chapterOf, firstPending, nextMove, normalizeTourDone, previousState, tourChapters, unavailableState, type TourState } from './chapters';

export interface TourSettings {
  tourEnabled?: unknown;
  tourDone?: unknown;
}

export interface TourEnv {
  settings(): TourSettings | null;
  save(patch: { tourEnabled?: boolean; tourDone?: string[] }): void;
}

export interface TourStoreState {
  state: TourState;
  open(chapter?: string): void;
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
      open(chapter) {
        if (chapter) {
          chapterOf(chapter);
          set({ state: { chapter, index: 0 } });
          return;
        }
        if (!enabled()) return;
        const pending = firstPending(done());
        if (pending) set({ state: { chapter: pending, index: 0 } });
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
        set({ state: { chapter: tourChapters[0].id, index: 0 } });
      },
      next() {
        const current = get().state;
        if (!current) return;
        const move = nextMove(current, done());
        if (move.done.length !== done().length) env.save({ tourDone: move.done });
        set({ state: move.state });
      },
      previous() {
        const current = get().state;
        if (current) set({ state: previousState(current) });
      },
      unavailable() {
        const current = get().state;
        if (current) set({ state: unavailableState(current, done(), [...entered]) });
      },
      setState(state) {
        set({ state });
      },
    };
  });
}

export const tourStore = createTourStore({
  settings: () => mailStore.getState().mailbox?.settings ?? null,
  save: (patch) => mailStore.getState().setSettings(patch),
});

export function useTour<T>(selector: (s: TourStoreState) => T): T {
  return useStore(tourStore, selector);
}
