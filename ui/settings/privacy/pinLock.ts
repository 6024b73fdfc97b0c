// What the privacy section needs of the PIN lock. The lock's own store satisfies it;
// the in-memory one stands in until then and in tests.
import { createContext, useContext } from 'react';
import { createStore, useStore, type StoreApi } from 'zustand';

export interface PinLock {
  pinSet: boolean;
  /** Stores a new PIN (and locks at once); false when the PIN is refused. */
  setPin(pin: string): Promise<boolean> | boolean;
  /** Removes the PIN after checking the current one; false on a wrong PIN. */
  removePin(current: string): Promise<boolean> | boolean;
  /** Whether the PIN is the stored one. */
  checkPin(pin: string): Promise<boolean> | boolean;
  lock(): void;
}

export type PinLockApi = Pick<StoreApi<PinLock>, 'getState' | 'subscribe' | 'getInitialState'>;

export const isValidPin = (pin: string) => /^\d{4,8}$/.test(pin);

/** Keeps the PIN in memory only: nothing survives the window. */
export function memoryPinLock(initial: string | null = null, onLock: () => void = () => {}): PinLockApi {
  let stored = initial;
  return createStore<PinLock>()((set) => ({
    pinSet: initial !== null,
    setPin(pin) {
      if (!isValidPin(pin)) return false;
      stored = pin;
      set({ pinSet: true });
      onLock();
      return true;
    },
    removePin(current) {
      if (stored !== null && current !== stored) return false;
      stored = null;
      set({ pinSet: false });
      return true;
    },
    checkPin: (pin) => stored !== null && pin === stored,
    lock() {
      if (stored !== null) onLock();
    },
  }));
}

const fallback = memoryPinLock();
export const PinLockContext = createContext<PinLockApi>(fallback);

export function usePinLock<T>(selector: (s: PinLock) => T): T {
  return useStore(useContext(PinLockContext), selector);
}

export function usePinLockApi(): PinLockApi {
  return useContext(PinLockContext);
}

/** What a PIN field keeps of typed text: digits only, at most eight. */
export const pinDigits = (text: string) => text.replace(/\D/g, '').slice(0, 8);
