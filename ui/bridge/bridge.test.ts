// @vitest-environment jsdom
import {
  bytesToBase64,
  dataUrlBase64,
  invokeOk,
  invokeOrNull,
  invokeStrict,
  isDesktop,
  noticeNumericId,
  openExternalUrl,
  setCloseBehavior,
  setNotificationClickHandler,
  showSystemNotification,
  onShellEvent,
  pickJsonFile,
  downloadBase64,
} from './bridge';
import type { ShellWindow } from './globals';

type Reply = { ok: true; value: unknown } | { ok: false; error: string };
const win = window as unknown as ShellWindow;

/** A scripted shell: answers per command, records every posted message. */
function installShell(answers: Record<string, Reply | ((args: Record<string, unknown>) => Reply)>) {
  const posted: { cmd: string; args: Record<string, unknown>; key: string }[] = [];
  win.__PELMORA__ = { key: 'k-123', label: 'main' };
  win.webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (message: unknown) => {
          const m = message as { cmd: string; args: Record<string, unknown>; key: string };
          posted.push(m);
          const answer = answers[m.cmd];
          const reply = typeof answer === 'function' ? answer(m.args) : (answer ?? { ok: false, error: `Command ${m.cmd} not found` });
          return JSON.stringify(reply);
        },
      },
    },
  };
  return posted;
}

afterEach(() => {
  delete win.__PELMORA__;
  delete win.webkit;
});

describe('outside the shell', () => {
  it('calls nothing', async () => {
    expect(isDesktop()).toBe(false);
    expect(await invokeOrNull('lock_read')).toBeNull();
    expect(await invokeStrict('lock_read')).toBeNull();
    expect(await invokeOk('lock_read')).toBe(false);
  });
});

describe('the three call kinds', () => {
  it.each([
    ['a value', { ok: true, value: { a: 1 } } as Reply, { a: 1 }, { a: 1 }, true],
    ['false', { ok: true, value: false } as Reply, false, false, true],
    ['a failure', { ok: false, error: 'auth: bad password' } as Reply, null, 'REJECT', false],
  ])('with %s', async (_name, reply, orNull, strict, ok) => {
    const posted = installShell({ cmd_x: reply });
    expect(await invokeOrNull('cmd_x', { a: 1 })).toEqual(orNull);
    if (strict === 'REJECT') {
      await expect(invokeStrict('cmd_x')).rejects.toBe('auth: bad password');
    } else {
      expect(await invokeStrict('cmd_x')).toEqual(strict);
    }
    expect(await invokeOk('cmd_x')).toBe(ok);
    expect(posted[0]).toEqual({ cmd: 'cmd_x', args: { a: 1 }, key: 'k-123' });
    expect(posted[1].args).toEqual({});
  });

  it('turns a refused post into the raw text', async () => {
    installShell({});
    win.webkit!.messageHandlers!.pelmora!.postMessage = async () => {
      throw new Error('IPC refusado');
    };
    await expect(invokeStrict('lock_read')).rejects.toBe('IPC refusado');
  });

  it('sends the tray labels only after the close behaviour was taken', async () => {
    const posted = installShell({ app_close_behavior_set: { ok: false, error: 'x' } });
    await setCloseBehavior('tray', { show: 's', compose: 'c', quit: 'q' });
    expect(posted.map((p) => p.cmd)).toEqual(['app_close_behavior_set']);
  });
});

describe('opener', () => {
  it('opens only http and https', async () => {
    const opened = vi.spyOn(window, 'open').mockReturnValue(null);
    expect(await openExternalUrl('mailto:a@x.com')).toBe(false);
    expect(await openExternalUrl('HTTPS://x.com')).toBe(false);
    expect(await openExternalUrl('https://x.com')).toBe(true);
    expect(opened).toHaveBeenCalledWith('https://x.com', '_blank', 'noopener,noreferrer');
    const posted = installShell({ 'opener:open_url': { ok: true, value: null } });
    expect(await openExternalUrl('http://x.com')).toBe(true);
    expect(posted[0]).toMatchObject({ cmd: 'opener:open_url', args: { url: 'http://x.com' } });
  });
});

describe('system notifications', () => {
  it('answers denied without permission and unsupported when notify_system fails', async () => {
    installShell({ notify_system: { ok: true, value: false }, 'notification:is_permission_granted': { ok: true, value: false } });
    expect(await showSystemNotification({ id: 'n', title: 't', body: 'b' })).toBe('denied');
    installShell({ notify_system: { ok: false, error: 'Windows no aceptó el aviso: x' } });
    expect(await showSystemNotification({ id: 'n', title: 't', body: 'b' })).toBe('unsupported');
  });

  it('routes a tap to the handler with the notice id remembered last', async () => {
    const posted = installShell({
      notify_system: { ok: true, value: false },
      'notification:is_permission_granted': { ok: true, value: true },
      'notification:notify': { ok: true, value: null },
    });
    const clicked: string[] = [];
    setNotificationClickHandler((id) => clicked.push(id));
    expect(await showSystemNotification({ id: 'msg-1', title: 't', body: 'b' })).toBe('sent');
    expect(posted.find((p) => p.cmd === 'notification:notify')!.args).toEqual({ id: noticeNumericId('msg-1'), title: 't', body: 'b' });
    win.__pelmoraDispatch!({ event: 'notification:action', payload: { id: noticeNumericId('msg-1'), actionId: 'tap' }, source: 'native' });
    win.__pelmoraDispatch!({ event: 'notification:action', payload: { id: noticeNumericId('msg-1'), actionId: 'other' } });
    expect(clicked).toEqual(['msg-1']);
  });

  it('computes the numeric id', () => {
    expect(noticeNumericId('')).toBe(1);
    expect(noticeNumericId('a')).toBe(97);
    // Java's String.hashCode of "hello" is 99162322.
    expect(noticeNumericId('hello')).toBe(99162322);
    expect(noticeNumericId('x'.repeat(50))).toBeGreaterThan(0);
  });
});

describe('events', () => {
  it('delivers to listeners until they stop', async () => {
    installShell({});
    const got: unknown[] = [];
    const stop = await onShellEvent('mail://watch', (payload, source) => got.push([payload, source]));
    win.__pelmoraDispatch!({ event: 'mail://watch', payload: { a: 1 }, source: 'main' });
    stop();
    win.__pelmoraDispatch!({ event: 'mail://watch', payload: { a: 2 }, source: 'main' });
    expect(got).toEqual([[{ a: 1 }, 'main']]);
  });
});

describe('bytes', () => {
  it('encodes bytes and reads data URLs', () => {
    const big = new Uint8Array(70_000).map((_, i) => i % 256);
    expect(bytesToBase64(big)).toBe(Buffer.from(big).toString('base64'));
    expect(dataUrlBase64({ file: 'data:text/plain;base64,QUJD' })).toBe('QUJD');
    expect(dataUrlBase64({ file: 'https://x/y.png', preview: 'data:image/png;base64,AAAA' })).toBeNull();
    expect(dataUrlBase64({ preview: 'data:image/png;base64,AAAA' })).toBe('AAAA');
    expect(dataUrlBase64({ file: 'data:text/plain,%C3%B1a' })).toBe(Buffer.from('ña').toString('base64'));
    expect(dataUrlBase64({ file: 'data:text/plain,%E0%A4%A' })).toBeNull();
  });
});

describe('browser fallbacks', () => {
  it('answers null when the picker is closed without a file, and the file text otherwise', async () => {
    const click = vi.spyOn(HTMLInputElement.prototype, 'click');
    click.mockImplementationOnce(function (this: HTMLInputElement) {
      this.dispatchEvent(new Event('cancel'));
    });
    expect(await pickJsonFile()).toBeNull();
    click.mockImplementationOnce(function (this: HTMLInputElement) {
      Object.defineProperty(this, 'files', { value: [new File(['{"a":1}'], 'r.json', { type: 'application/json' })] });
      this.dispatchEvent(new Event('change'));
    });
    expect(await pickJsonFile()).toEqual({ name: 'r.json', data: '{"a":1}' });
    expect(document.querySelectorAll('input[type=file]')).toHaveLength(0);
    click.mockRestore();
  });

  it('downloads bytes through a temporary link', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => (blobs.push(blob), 'blob:x'));
    URL.revokeObjectURL = vi.fn();
    const clicked = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toBe('a.bin');
      expect(this.rel).toBe('noopener');
    });
    downloadBase64({ name: 'a.bin', mime: 'application/x-test' }, 'QUJD');
    expect(clicked).toHaveBeenCalledOnce();
    expect(blobs[0].type).toBe('application/x-test');
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10_000);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:x');
    expect(document.querySelectorAll('a')).toHaveLength(0);
    vi.useRealTimers();
    clicked.mockRestore();
    const bytes = await new Promise<ArrayBuffer>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.readAsArrayBuffer(blobs[0]);
    });
    expect(new Uint8Array(bytes)).toEqual(new Uint8Array([65, 66, 67]));
  });
});
