// The window's store starts loading once: as soon as the page runs, before its first render.
import { mailStore } from '../store/port';

let started: Promise<void> | null = null;

export function startStore(): Promise<void> {
  started ??= mailStore
    .getState()
    .init()
    .catch(() => undefined);
  return started;
}
