// The window's store starts loading once: as soon as the page runs, before its first render.
// The lock's check goes out with it: the first screen waits for both.
import { lockStore } from '../lock/lockStore';
import { mailStore } from '../store/port';

let started: Promise<void> | null = null;

export function startStore(): Promise<void> {
  if (started) return started;
  started = mailStore
    .getState()
    .init()
    .catch(() => undefined);
  void lockStore.getState().check();
  return started;
}
