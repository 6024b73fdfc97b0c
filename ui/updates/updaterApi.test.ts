// @vitest-environment jsdom
import { afterEach, vi } from 'vitest';
import { releaseHandle, updaterApi, updaterService } from './updaterApi';

type Message = { cmd: string; args: Record<string, unknown> };

function shell(answer: (m: Message) => unknown) {
  const w = window as unknown as Record<string, unknown>;
  const calls: Message[] = [];
  w.__PELMORA__ = { key: 'k' };
  w.webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (m: Message) => {
          calls.push(m);
          try {
            return JSON.stringify({ ok: true, value: answer(m) ?? null });
          } catch (error) {
            return JSON.stringify({ ok: false, error: String(error) });
          }
        },
      },
    },
  };
  return calls;
}

afterEach(() => {
  const w = window as unknown as Record<string, unknown>;
  delete w.__PELMORA__;
  delete w.webkit;
  delete w.__pelmoraUpdate;
});

describe('the updater service', () => {
  it('finds nothing and reports the built-in version outside the shell', async () => {
    expect(await updaterService.check()).toBeNull();
    expect(await updaterService.currentVersion()).toBe('1.1.22');
    expect(await updaterService.relaunch()).toBe(false);
  });

  it('downloads once for two installs, and again only after a failed download', async () => {
    let failDownload = true;
    const calls = shell((m) => {
      if (m.cmd === 'update_download' && failDownload) throw 'the download ended early: connection closed';
      return null;
    });
    const update = releaseHandle({ version: '1.2.0', currentVersion: '1.1.22', notes: '  \n ', date: null });
    expect(update.notes).toBeNull();
    await expect(update.download(() => undefined)).rejects.toContain('ended early');
    failDownload = false;
    await update.download(() => undefined);
    await update.install();
    await update.download(() => undefined);
    await update.install();
    expect(calls.map((c) => c.cmd).filter((c) => c.startsWith('update_'))).toEqual(['update_download', 'update_download', 'update_install', 'update_install']);
  });

  it('passes a failed check on with the back end text', async () => {
    shell((m) => {
      if (m.cmd === 'update_check') throw 'update refused: the release is not served over https';
      return null;
    });
    await expect(updaterService.check()).rejects.toContain('https');
  });

  it('takes the test stand-in from the window when one is there', () => {
    const stand = { currentVersion: vi.fn(), check: vi.fn(), relaunch: vi.fn() };
    (window as unknown as Record<string, unknown>).__pelmoraUpdate = stand;
    expect(updaterApi()).toBe(stand);
  });
});
