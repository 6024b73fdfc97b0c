import '../app/testStoreEnv';
import { vi } from 'vitest';
import { mailboxWith } from '../model/testkit';
import type { Mailbox, Settings } from '../model/types';
import { createUpdateStore, type UpdateEnv } from './updateStore';
import type { DownloadEvent, UpdateHandle, UpdaterApi } from './updaterApi';

function handle(version: string, over: Partial<UpdateHandle> & { chunks?: number[]; length?: number | null } = {}) {
  const calls: string[] = [];
  const h: UpdateHandle = {
    version,
    currentVersion: '1.1.22',
    notes: 'Faster desk',
    date: '2026-12-01',
    async download(onEvent: (e: DownloadEvent) => void) {
      calls.push('download');
      onEvent({ event: 'started', contentLength: over.length === undefined ? 300 : over.length });
      for (const c of over.chunks ?? [100, 100, 100]) onEvent({ event: 'progress', chunkLength: c });
      onEvent({ event: 'finished' });
    },
    async install() {
      calls.push('install');
    },
    async close() {
      calls.push('close');
    },
    ...over,
  };
  return { h, calls };
}

function setup(found: () => Promise<UpdateHandle | null>, over: Partial<UpdateEnv> = {}) {
  const relaunch = vi.fn(async () => true);
  const api: UpdaterApi = { currentVersion: async () => '1.1.22', check: found, relaunch };
  const settingsWritten: Record<string, unknown>[] = [];
  const mailbox: Mailbox = mailboxWith([]);
  const env: UpdateEnv = {
    api: () => api,
    settings: () => mailbox.settings,
    setSettings: (patch) => settingsWritten.push(patch),
    mailbox: () => mailbox,
    writeBackup: async () => '/data/backups/pelmora-2026-12-15-0300.json',
    now: () => 1000,
    wait: async () => undefined,
    ...over,
  };
  const store = createUpdateStore(env);
  return { store, s: () => store.getState(), relaunch, settingsWritten, mailbox };
}

describe('checking', () => {
  it('offers a newer version and keeps its notes', async () => {
    const { s } = setup(async () => handle('1.2.0').h);
    await s().check();
    expect(s()).toMatchObject({ phase: 'available', next: { version: '1.2.0', notes: 'Faster desk' }, checkedAt: 1000 });
  });

  it('closes the handle of a version that is not newer and says it is current', async () => {
    const { h, calls } = handle('v1.1.22');
    const { s } = setup(async () => h);
    await s().check();
    expect(s()).toMatchObject({ phase: 'current', next: null });
    expect(calls).toEqual(['close']);
  });

  it('classes a failure and keeps its text', async () => {
    const { s } = setup(async () => {
      throw 'update refused: the package signature does not match the public key';
    });
    await s().check();
    expect(s()).toMatchObject({ phase: 'error', error: 'updates.error.signature', errorDetail: expect.stringContaining('signature') });
  });

  it('does not check on start when the setting is off', async () => {
    const check = vi.fn(async () => null);
    const { s } = setup(check, { settings: () => ({ updateAutoCheck: false }) as Settings });
    await s().init();
    expect(check).not.toHaveBeenCalled();
    expect(s().phase).toBe('idle');
  });
});

describe('installing', () => {
  it('backs up, adds the progress up to the total, installs and relaunches', async () => {
    const { h, calls } = handle('1.2.0', { chunks: [120, 80, 100] });
    const { s, relaunch, settingsWritten } = setup(async () => h);
    await s().check();
    await s().install();
    expect(calls).toEqual(['download', 'install']);
    expect(s()).toMatchObject({
      phase: 'installed',
      downloaded: 300,
      total: 300,
      backupPath: '/data/backups/pelmora-2026-12-15-0300.json',
      backupFailed: false,
    });
    expect(relaunch).toHaveBeenCalledTimes(1);
    expect(settingsWritten).toEqual([{ releaseNotes: 'Faster desk', releaseVersion: '1.2.0' }]);
  });

  it('records each step of the progress', async () => {
    const { h } = handle('1.2.0', { chunks: [10, 20, 30], length: null });
    const { store, s } = setup(async () => h);
    await s().check();
    const downloaded: number[] = [];
    store.subscribe((state) => downloaded.push(state.downloaded));
    await s().install();
    expect([...new Set(downloaded)]).toEqual([0, 10, 30, 60]);
    expect(s().total).toBeNull();
  });

  it('still installs when the backup fails, and says the backup failed', async () => {
    const { h, calls } = handle('1.2.0');
    const { s } = setup(async () => h, {
      writeBackup: async () => {
        throw 'No space left on device';
      },
    });
    await s().check();
    await s().install();
    expect(s()).toMatchObject({ phase: 'installed', backupFailed: true, backupPath: null });
    expect(calls).toContain('install');
  });

  it('ignores a second install while downloading, and keeps the update for another try after a failure', async () => {
    let release!: () => void;
    let failInstall = true;
    const { h, calls } = handle('1.2.0', {
      download: async () => {
        calls.push('download');
        await new Promise<void>((r) => (release = r));
      },
      install: async () => {
        calls.push('install');
        if (failInstall) throw 'Permission denied (os error 13)';
      },
    });
    const { s } = setup(async () => h);
    await s().check();
    const first = s().install();
    await vi.waitFor(() => expect(calls).toEqual(['download']));
    await s().install();
    expect(s().phase).toBe('downloading');
    release();
    await first;
    expect(s()).toMatchObject({ phase: 'error', error: 'updates.error.permission' });
    failInstall = false;
    const second = s().install();
    await vi.waitFor(() => expect(calls).toHaveLength(3));
    release();
    await second;
    expect(s().phase).toBe('installed');
    expect(calls).toEqual(['download', 'install', 'download', 'install']);
  });
});
