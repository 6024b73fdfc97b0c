// Where the lock record lives: lock.json through the shell, or web storage in a plain browser.
import { isDesktop } from '../bridge/bridge';
import { lockRecordText, parseLockRecord, type LockRecord } from './lockRecord';

export interface LockVault {
  read(): Promise<LockRecord | null>;
  /** False when the record could not be stored (or removed). */
  write(record: LockRecord | null): Promise<boolean>;
}

type IpcModule = typeof import('../bridge/ipc');
let ipc: Promise<IpcModule> | null = null;

/** One lock command: {value} on success, null on any failure (so a null answer and a failure stay apart). */
export async function lockCall(command: string, args: Record<string, unknown> = {}): Promise<{ value: unknown } | null> {
  try {
    ipc ??= import('../bridge/ipc');
    const { invoke } = await ipc;
    return { value: await invoke(command, args) };
  } catch {
    return null;
  }
}

export const DesktopLockVault: LockVault = {
  async read() {
    const reply = await lockCall('lock_read');
    return typeof reply?.value === 'string' ? parseLockRecord(reply.value) : null;
  },
  async write(record) {
    const reply = await lockCall('lock_write', { record: record ? lockRecordText(record) : null });
    return reply !== null;
  },
};

export const lockStorageKey = 'pelmora.lock.v1';

export const LocalLockVault: LockVault = {
  async read() {
    try {
      return parseLockRecord(window.localStorage.getItem(lockStorageKey));
    } catch {
      return null;
    }
  },
  async write(record) {
    try {
      if (record) window.localStorage.setItem(lockStorageKey, lockRecordText(record));
      else window.localStorage.removeItem(lockStorageKey);
      return true;
    } catch {
      return false;
    }
  },
};

export function openLockVault(): LockVault {
  return isDesktop() ? DesktopLockVault : LocalLockVault;
}
