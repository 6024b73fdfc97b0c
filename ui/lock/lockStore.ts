// Each window's lock: whether the PIN screen covers it. A curtain over the interface, not
// encryption: the store and its duties keep running behind it.
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { lookupText } from '../i18n';
import { mailStore, showToast } from '../store/port';
import { checkPin as recordMatches, isValidPin, newLockRecord, type LockRecord } from './lockRecord';
import { openLockVault, type LockVault } from './vaults';

export type LockStatus = 'checking' | 'locked' | 'open';

/** Wrong tries answered at once; after them each wrong try waits, doubling from a second. */
export const FREE_TRIES = 3;
export const MAX_PIN_DELAY_MS = 30_000;

/** How long the PIN is not checked after `attempts` wrong tries in a row. */
export function pinDelayMs(attempts: number): number {
  if (attempts < FREE_TRIES) return 0;
  return Math.min(MAX_PIN_DELAY_MS, 1000 * 2 ** Math.min(attempts - FREE_TRIES, 15));
}

export interface LockState {
  status: LockStatus;
  pinSet: boolean;
  attempts: number;
  /** Until when (ms since the epoch) no PIN is checked; 0 when one may be tried now. */
  waitUntil: number;
  check(): Promise<void>;
  unlock(pin: string): Promise<boolean>;
  lock(): void;
  setPin(pin: string): Promise<boolean>;
  removePin(current: string): Promise<boolean>;
  /** Whether a PIN matches the stored one (true when none is stored). */
  checkPin(pin: string): Promise<boolean>;
}

export interface LockEnv {
  vault: LockVault;
  /** Called with a dictionary key when the vault could not keep a change. */
  failed(key: string): void;
}

export function createLockStore(env: LockEnv): StoreApi<LockState> {
  let record: LockRecord | null = null;
  let reading: Promise<void> | null = null;

  return createStore<LockState>()((set, get) => ({
    status: 'checking',
    pinSet: false,
    attempts: 0,
    waitUntil: 0,

    async check() {
      reading ??= env.vault.read().then(
        (found) => {
          record = found;
        },
        () => {
          record = null;
        },
      );
      await reading;
      set({ status: record ? 'locked' : 'open', pinSet: !!record });
    },

    async unlock(pin) {
      if (!record) {
        set({ status: 'open' });
        return true;
      }
      // A try while the delay runs is not checked, so guessing stays slow whoever types.
      if (Date.now() < get().waitUntil) return false;
      if (await recordMatches(record, pin)) {
        set({ status: 'open', attempts: 0, waitUntil: 0 });
        return true;
      }
      const attempts = get().attempts + 1;
      const delay = pinDelayMs(attempts);
      set({ attempts, waitUntil: delay ? Date.now() + delay : 0 });
      return false;
    },

    lock() {
      // Locking again while locked keeps the count of wrong tries and its delay.
      if (get().pinSet && get().status !== 'locked') set({ status: 'locked', attempts: 0, waitUntil: 0 });
    },

    async setPin(pin) {
      if (!isValidPin(pin)) return false;
      const next = await newLockRecord(pin);
      // Telling the user the PIN is set while the next start finds none would be a lie.
      if (!(await env.vault.write(next))) {
        env.failed('lock.saveFailed');
        return false;
      }
      record = next;
      set({ pinSet: true, status: 'locked', attempts: 0, waitUntil: 0 });
      return true;
    },

    async removePin(current) {
      if (!record) {
        set({ pinSet: false, status: 'open' });
        return true;
      }
      if (!(await recordMatches(record, current))) return false;
      if (!(await env.vault.write(null))) {
        env.failed('lock.removeFailed');
        return false;
      }
      record = null;
      set({ pinSet: false, status: 'open', attempts: 0, waitUntil: 0 });
      return true;
    },

    async checkPin(pin) {
      return record ? recordMatches(record, pin) : true;
    },
  }));
}

function toastFailure(key: string) {
  const language = mailStore.getState().mailbox?.settings.language ?? 'es';
  showToast({ tone: 'error', title: lookupText(language, key) });
}

export const lockStore = createLockStore({ vault: openLockVault(), failed: toastFailure });

export function useLock<T>(selector: (s: LockState) => T): T {
  return useStore(lockStore, selector);
}
