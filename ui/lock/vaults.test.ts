// @vitest-environment jsdom
import { afterEach, vi } from 'vitest';
import { DesktopLockVault, LocalLockVault, lockStorageKey } from './vaults';
import { newLockRecord } from './lockRecord';

type Handler = (message: { cmd: string; args: Record<string, unknown> }) => Promise<string>;

function shell(handler: Handler) {
  const w = window as unknown as Record<string, unknown>;
  w.__PELMORA__ = { key: 'k' };
  w.webkit = { messageHandlers: { pelmora: { postMessage: handler } } };
}

afterEach(() => {
  const w = window as unknown as Record<string, unknown>;
  delete w.__PELMORA__;
  delete w.webkit;
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('the desktop vault', () => {
  it.each([
    ['a non-JSON file', JSON.stringify({ ok: true, value: 'garbage{' })],
    ['no file', JSON.stringify({ ok: true, value: null })],
    ['an empty file', JSON.stringify({ ok: true, value: '' })],
    ['a failing read', JSON.stringify({ ok: false, error: 'Permission denied' })],
  ])('reads %s as no record', async (_, reply) => {
    shell(async () => reply);
    expect(await DesktopLockVault.read()).toBeNull();
  });

  it('writes the record text, null to remove, and reports a failed write', async () => {
    const calls: unknown[] = [];
    let fail = false;
    shell(async ({ cmd, args }) => {
      calls.push([cmd, args]);
      return JSON.stringify(fail ? { ok: false, error: 'No space left on device' } : { ok: true, value: null });
    });
    const record = await newLockRecord('1234');
    expect(await DesktopLockVault.write(record)).toBe(true);
    expect(await DesktopLockVault.write(null)).toBe(true);
    fail = true;
    expect(await DesktopLockVault.write(record)).toBe(false);
    expect(calls[0]).toEqual(['lock_write', { record: expect.stringMatching(/^\{"version":1,"algorithm":"PBKDF2-SHA256"/) }]);
    expect(calls[1]).toEqual(['lock_write', { record: null }]);
  });
});

describe('the web-storage vault', () => {
  it('keeps the record under its key and forgets it', async () => {
    const record = await newLockRecord('1234');
    expect(await LocalLockVault.write(record)).toBe(true);
    expect(localStorage.getItem(lockStorageKey)).toMatch(/^\{"version":1/);
    expect(await LocalLockVault.read()).toEqual(record);
    await LocalLockVault.write(null);
    expect(localStorage.getItem(lockStorageKey)).toBeNull();
  });

  it('reads unparsable text as no record and reports a storage that refuses', async () => {
    localStorage.setItem(lockStorageKey, 'nope');
    expect(await LocalLockVault.read()).toBeNull();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(await LocalLockVault.write(await newLockRecord('1234'))).toBe(false);
  });
});
