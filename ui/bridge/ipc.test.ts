// @vitest-environment jsdom
import { invoke } from './ipc';
import type { ShellWindow } from './globals';

const win = window as unknown as ShellWindow;
type Posted = { cmd: string; args: Record<string, unknown>; key: string };

/** A shell that, like the real one, keeps envelopes above `bound` and hands them out in parts. */
function installPartingShell(envelopes: Record<string, string>, bound: number) {
  const posted: Posted[] = [];
  const kept = new Map<string, string[]>();
  let nextId = 1;
  win.__PELMORA__ = { key: 'k-9', label: 'main' };
  win.webkit = {
    messageHandlers: {
      pelmora: {
        postMessage: async (message: unknown) => {
          const m = message as Posted;
          posted.push(m);
          if (m.cmd === '@reply_part') {
            const part = kept.get(String(m.args.id))?.[Number(m.args.index)];
            if (part === undefined) throw new Error('Respuesta no disponible');
            return part;
          }
          const envelope = envelopes[m.cmd];
          if (envelope.length <= bound) return envelope;
          const parts: string[] = [];
          for (let at = 0; at < envelope.length; at += bound) parts.push(envelope.slice(at, at + bound));
          const id = `r${nextId++}`;
          kept.set(id, parts);
          return JSON.stringify({ ok: true, held: { id, parts: parts.length } });
        },
      },
    },
  };
  return { posted, kept };
}

afterEach(() => {
  delete win.__PELMORA__;
  delete win.webkit;
});

describe('replies in parts', () => {
  const bigValue = { messages: Array.from({ length: 40 }, (_, i) => ({ id: i, subject: `Asunto ñ ${i} "citado"` })) };

  it.each([
    ['a small value', JSON.stringify({ ok: true, value: { a: 1 } }), { a: 1 }, 1],
    ['a value in parts', JSON.stringify({ ok: true, value: bigValue }), bigValue, 'many'],
  ])('joins %s and reads it as one reply', async (_name, envelope, expected, posts) => {
    const { posted } = installPartingShell({ mail_import: envelope }, 64);
    expect(await invoke('mail_import', { path: '/x.mbox' })).toEqual(expected);
    expect(posted[0]).toEqual({ cmd: 'mail_import', args: { path: '/x.mbox' }, key: 'k-9' });
    if (posts === 1) {
      expect(posted).toHaveLength(1);
    } else {
      const parts = Math.ceil(envelope.length / 64);
      expect(posted.slice(1)).toEqual(Array.from({ length: parts }, (_, index) => ({ cmd: '@reply_part', args: { id: 'r1', index }, key: 'k-9' })));
    }
  });

  it('rejects with the error an envelope in parts carries', async () => {
    installPartingShell({ mail_import: JSON.stringify({ ok: false, error: 'x'.repeat(300) }) }, 64);
    await expect(invoke('mail_import')).rejects.toBe('x'.repeat(300));
  });

  it('rejects with the shell text when a part is refused', async () => {
    const { kept } = installPartingShell({ mail_import: JSON.stringify({ ok: true, value: bigValue }) }, 64);
    const post = win.webkit!.messageHandlers!.pelmora!.postMessage;
    win.webkit!.messageHandlers!.pelmora!.postMessage = async (message: unknown) => {
      const answer = await post(message);
      kept.clear(); // the window's replies were dropped meanwhile
      return answer;
    };
    await expect(invoke('mail_import')).rejects.toBe('Respuesta no disponible');
  });

  it.each([
    ['no id', { parts: 2 }],
    ['no part count', { id: 'r1' }],
    ['zero parts', { id: 'r1', parts: 0 }],
    ['a fractional count', { id: 'r1', parts: 1.5 }],
  ])('refuses a held reply with %s', async (_name, held) => {
    const { posted } = installPartingShell({ mail_import: JSON.stringify({ ok: true, held }) }, 1000);
    await expect(invoke('mail_import')).rejects.toBe('Respuesta ilegible del shell');
    expect(posted).toHaveLength(1);
  });

  it('refuses parts that do not join to JSON', async () => {
    installPartingShell({ mail_import: '{"ok":true,"value":' + '1'.repeat(100) }, 64);
    await expect(invoke('mail_import')).rejects.toBe('Respuesta ilegible del shell');
  });
});
