import '../app/testStoreEnv';
import { lockRecordText, newLockRecord, type LockRecord } from './lockRecord';
import { vi } from 'vitest';
import { createLockStore, MAX_PIN_DELAY_MS, pinDelayMs } from './lockStore';
import type { LockVault } from './vaults';

class MemoryVault implements LockVault {
  text: string | null = null;
  reads = 0;
  failWrites = false;
  async read() {
    this.reads++;
    return this.text ? (JSON.parse(this.text) as LockRecord) : null;
  }
  async write(record: LockRecord | null) {
    if (this.failWrites) return false;
    this.text = record ? lockRecordText(record) : null;
    return true;
  }
}

function setup(stored: LockRecord | null = null) {
  const vault = new MemoryVault();
  if (stored) vault.text = lockRecordText(stored);
  const failures: string[] = [];
  const store = createLockStore({ vault, failed: (key) => failures.push(key) });
  return { vault, store, failures, s: () => store.getState() };
}

describe('the lock store', () => {
  it('starts checking, then opens without a record and reads the vault once', async () => {
    const { s, vault } = setup();
    expect(s().status).toBe('checking');
    await s().check();
    await s().check();
    expect(s()).toMatchObject({ status: 'open', pinSet: false });
    expect(vault.reads).toBe(1);
  });

  it('opens after ten wrong PINs followed by the right one', async () => {
    const { s } = setup(await newLockRecord('2468'));
    await s().check();
    expect(s().status).toBe('locked');
    vi.useFakeTimers({ now: 0 });
    for (let i = 0; i < 10; i++) {
      vi.setSystemTime(s().waitUntil);
      expect(await s().unlock(String(1000 + i))).toBe(false);
    }
    expect(s()).toMatchObject({ status: 'locked', attempts: 10 });
    vi.setSystemTime(s().waitUntil);
    expect(await s().unlock('2468')).toBe(true);
    expect(s()).toMatchObject({ status: 'open', attempts: 0 });
    vi.useRealTimers();
  });

  it.each([
    [1, 0],
    [2, 0],
    [3, 1000],
    [4, 2000],
    [5, 4000],
    [7, 16_000],
    [8, MAX_PIN_DELAY_MS],
    [50, MAX_PIN_DELAY_MS],
  ])('waits after %i wrong tries %i ms', (attempts, ms) => {
    expect(pinDelayMs(attempts)).toBe(ms);
  });

  it('checks no PIN while the delay runs, the right one included, and opens once it is over', async () => {
    const { s } = setup(await newLockRecord('2468'));
    await s().check();
    vi.useFakeTimers({ now: 1_000_000 });
    try {
      for (let i = 0; i < 3; i++) expect(await s().unlock('1111')).toBe(false);
      expect(s()).toMatchObject({ attempts: 3, waitUntil: 1_001_000 });
      expect(await s().unlock('2468')).toBe(false);
      expect(s()).toMatchObject({ status: 'locked', attempts: 3 });
      vi.advanceTimersByTime(999);
      expect(await s().unlock('2468')).toBe(false);
      vi.advanceTimersByTime(1);
      expect(await s().unlock('1111')).toBe(false);
      expect(s()).toMatchObject({ attempts: 4, waitUntil: 1_003_000 });
      s().lock();
      expect(s()).toMatchObject({ attempts: 4, waitUntil: 1_003_000 });
      vi.advanceTimersByTime(2000);
      expect(await s().unlock('2468')).toBe(true);
      expect(s()).toMatchObject({ status: 'open', attempts: 0, waitUntil: 0 });
    } finally {
      vi.useRealTimers();
    }
  });

  it('sets a PIN, locks at once, and stores the record', async () => {
    const { s, vault } = setup();
    await s().check();
    expect(await s().setPin('0042')).toBe(true);
    expect(s()).toMatchObject({ status: 'locked', pinSet: true });
    expect(vault.text).toMatch(/^\{"version":1,/);
    expect(await s().unlock('0042')).toBe(true);
  });

  it.each(['123', '123456789', '12 34'])('refuses %j as a PIN and stores nothing', async (pin) => {
    const { s, vault } = setup();
    await s().check();
    expect(await s().setPin(pin)).toBe(false);
    expect(vault.text).toBeNull();
    expect(s()).toMatchObject({ status: 'open', pinSet: false });
  });

  it('answers false, says so and stays unlocked when the PIN cannot be stored', async () => {
    const { s, vault, failures } = setup();
    await s().check();
    vault.failWrites = true;
    expect(await s().setPin('1234')).toBe(false);
    expect(failures).toEqual(['lock.saveFailed']);
    expect(s()).toMatchObject({ status: 'open', pinSet: false });
    expect(await s().unlock('9999')).toBe(true);
  });

  it('removes the PIN only with the current one, and keeps it when the vault cannot forget it', async () => {
    const { s, vault, failures } = setup(await newLockRecord('5555'));
    await s().check();
    await s().unlock('5555');
    expect(await s().removePin('5556')).toBe(false);
    expect(s().pinSet).toBe(true);
    vault.failWrites = true;
    expect(await s().removePin('5555')).toBe(false);
    expect(failures).toEqual(['lock.removeFailed']);
    expect(s().pinSet).toBe(true);
    expect(vault.text).not.toBeNull();
    vault.failWrites = false;
    expect(await s().removePin('5555')).toBe(true);
    expect(s()).toMatchObject({ status: 'open', pinSet: false });
    expect(vault.text).toBeNull();
  });

  it('locks only while a PIN is set', async () => {
    const { s } = setup();
    await s().check();
    s().lock();
    expect(s().status).toBe('open');
    await s().setPin('1234');
    await s().unlock('1234');
    s().lock();
    expect(s().status).toBe('locked');
  });

  it('checks a PIN against the kept record for the settings dialogs', async () => {
    const { s } = setup(await newLockRecord('7777'));
    await s().check();
    expect(await s().checkPin('7777')).toBe(true);
    expect(await s().checkPin('7778')).toBe(false);
  });
});
