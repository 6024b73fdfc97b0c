// Each window's view of the updater: check, download with progress, install, relaunch.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Mailbox, Settings } from '../model/types';
import { mailStore } from '../store/port';
import { backupBeforeUpdate } from './backup';
import { builtInVersion, updaterApi, type UpdateHandle, type UpdaterApi } from './updaterApi';
import { isNewerVersion, updateErrorKey } from './versions';

export type UpdatePhase = 'idle' | 'checking' | 'current' | 'available' | 'downloading' | 'installing' | 'installed' | 'error';

export interface UpdateState {
  phase: UpdatePhase;
  currentVersion: string;
  next: { version: string; notes: string | null; date: string | null } | null;
  downloaded: number;
  total: number | null;
  error: string | null;
  errorDetail: string | null;
  checkedAt: number | null;
  backupPath: string | null;
  backupFailed: boolean;
  init(): Promise<void>;
  check(): Promise<void>;
  install(): Promise<void>;
}

/** What the store needs from the window; tests pass their own. */
export interface UpdateEnv {
  api(): UpdaterApi;
  settings(): Settings | null;
  setSettings(patch: Record<string, unknown>): void;
  mailbox(): Mailbox | null;
  writeBackup(mailbox: Mailbox): Promise<string | null>;
  now(): number;
  wait(ms: number): Promise<void>;
}

const text = (error: unknown) => (typeof error === 'string' ? error : error instanceof Error ? error.message : String(error));

export function createUpdateStore(env: UpdateEnv): StoreApi<UpdateState> {
  let pending: UpdateHandle | null = null;

  return createStore<UpdateState>()((set, get) => {
    const fail = (error: unknown) => {
      const detail = text(error);
      set({ phase: 'error', error: updateErrorKey(detail), errorDetail: detail });
    };

    return {
      phase: 'idle',
      currentVersion: builtInVersion,
      next: null,
      downloaded: 0,
      total: null,
      error: null,
      errorDetail: null,
      checkedAt: null,
      backupPath: null,
      backupFailed: false,

      async init() {
        set({ currentVersion: await env.api().currentVersion() });
        await env.wait(4000);
        if (env.settings()?.updateAutoCheck === false) return;
        await get().check();
      },

      async check() {
        const { phase } = get();
        if (phase === 'checking' || phase === 'downloading' || phase === 'installing') return;
        set({ phase: 'checking', error: null, errorDetail: null });
        let found: UpdateHandle | null;
        try {
          found = await env.api().check();
        } catch (error) {
          fail(error);
          set({ checkedAt: env.now() });
          return;
        }
        if (found && isNewerVersion(found.version, get().currentVersion)) {
          pending = found;
          set({ phase: 'available', next: { version: found.version, notes: found.notes, date: found.date }, checkedAt: env.now() });
          return;
        }
        if (found) await found.close().catch(() => undefined);
        set({ phase: 'current', next: null, checkedAt: env.now() });
      },

      async install() {
        const update = pending;
        const { phase } = get();
        if (!update || phase === 'downloading' || phase === 'installing') return;
        set({ phase: 'downloading', downloaded: 0, total: null, error: null, errorDetail: null, backupPath: null, backupFailed: false });
        if (update.notes) env.setSettings({ releaseNotes: update.notes, releaseVersion: update.version });
        const mailbox = env.mailbox();
        if (env.settings()?.updateBackupFirst !== false && mailbox) {
          // The mailbox lives outside the program, so a failed backup only warns.
          const path = await env.writeBackup(mailbox).catch(() => null);
          set(path ? { backupPath: path } : { backupFailed: true });
        }
        try {
          await update.download((event) => {
            if (event.event === 'started') set({ total: typeof event.contentLength === 'number' ? event.contentLength : null });
            else if (event.event === 'progress') set({ downloaded: get().downloaded + event.chunkLength });
            else {
              const total = get().total;
              if (total !== null) set({ downloaded: total });
            }
          });
          set({ phase: 'installing' });
          await update.install();
          set({ phase: 'installed' });
          await env
            .api()
            .relaunch()
            .catch(() => false);
        } catch (error) {
          fail(error);
        }
      },
    };
  });
}

export const updateStore = createUpdateStore({
  api: updaterApi,
  settings: () => mailStore.getState().mailbox?.settings ?? null,
  setSettings: (patch) => mailStore.getState().setSettings(patch as Partial<Settings>),
  mailbox: () => mailStore.getState().mailbox,
  writeBackup: (mailbox) => backupBeforeUpdate(mailbox),
  now: () => Date.now(),
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
});

export function useUpdates<T>(selector: (s: UpdateState) => T): T {
  return useStore(updateStore, selector);
}
