// @vitest-environment jsdom
import { invoke, requestTextFrom } from './ipc';
import { installShell, win, type Posted } from './testShell';

/** A shell that, like the real one, keeps envelopes above `bound` and hands them out in parts. */
function installPartingShell(envelopes: Record<string, string>, bound: number) {
  const kept = new Map<string, string[]>();
  let nextId = 1;
  const posted = installShell((m) => {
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
  });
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

  it('asks for every part at once and joins them in order, whichever comes back first', async () => {
    const envelope = JSON.stringify({ ok: true, value: bigValue });
    installPartingShell({ mail_import: envelope }, 64);
    const post = win.webkit!.messageHandlers!.pelmora!.postMessage;
    let asking = 0;
    let mostAsking = 0;
    win.webkit!.messageHandlers!.pelmora!.postMessage = async (message: unknown) => {
      const { cmd, args } = message as Posted;
      if (cmd !== '@reply_part') return post(message);
      asking++;
      mostAsking = Math.max(mostAsking, asking);
      // the last part answers first
      await new Promise((resolve) => setTimeout(resolve, 40 - Number(args.index)));
      asking--;
      return post(message);
    };
    expect(await invoke('mail_import')).toEqual(bigValue);
    expect(mostAsking).toBe(Math.ceil(envelope.length / 64));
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

/** A shell that answers `cmd` with a stream whose parts are `parts`, then the empty end (or `failure`). */
function installStreamingShell(parts: string[], failure?: string) {
  return installShell((m) => {
    if (m.cmd !== '@reply_part') return JSON.stringify({ ok: true, stream: { id: 's1' } });
    const index = Number(m.args.index);
    if (m.args.id !== 's1') throw new Error('Respuesta no disponible');
    if (index < parts.length) return parts[index];
    if (failure !== undefined) throw new Error(failure);
    return '';
  });
}

describe('replies made while the command runs', () => {
  it('takes the parts in order until the empty one and reads them as one reply', async () => {
    const parts = ['{"ok":true,"val', 'ue":{"folders":[{"name":"Ñandú"', '}]}}'];
    const posted = installStreamingShell(parts);
    expect(await invoke('mail_imap_sync', { only: [] })).toEqual({ folders: [{ name: 'Ñandú' }] });
    expect(posted.slice(1)).toEqual(Array.from({ length: 4 }, (_, index) => ({ cmd: '@reply_part', args: { id: 's1', index }, key: 'k-9' })));
  });

  it('rejects with the failure that ended the answer part way', async () => {
    installStreamingShell(['{"ok":true,"value":{"folders":['], 'protocol: el servidor cerró la conexión sin contestar');
    await expect(invoke('mail_imap_sync')).rejects.toBe('protocol: el servidor cerró la conexión sin contestar');
  });

  it.each([
    ['no id', {}],
    ['an empty id', { id: '' }],
    ['a numeric id', { id: 3 }],
  ])('refuses a stream with %s', async (_name, stream) => {
    const posted = installShell(() => JSON.stringify({ ok: true, stream }));
    await expect(invoke('mail_imap_sync')).rejects.toBe('Respuesta ilegible del shell');
    expect(posted).toHaveLength(1);
  });

  it('refuses parts that do not join to JSON', async () => {
    installStreamingShell(['{"ok":true,"value":[1,']);
    await expect(invoke('mail_imap_sync')).rejects.toBe('Respuesta ilegible del shell');
  });
});

describe('requests in pieces', () => {
  type Piece = { id: string; index: number; count: number; cmd?: string; text: string };

  /** A shell that, like the real one, joins request pieces in order and answers the last with the call's reply. */
  function installJoiningShell(answer: (cmd: string, argsText: string) => string, refuse?: (piece: Piece) => string | null) {
    const joined: { cmd: string; argsText: string }[] = [];
    const pending = new Map<string, { cmd: string; text: string; next: number }>();
    const posted = installShell((m) => {
      if (m.cmd !== '@request_part') return answer(m.cmd, JSON.stringify(m.args));
      const piece = m.args as unknown as Piece;
      const refusal = refuse?.(piece);
      if (refusal) return JSON.stringify({ ok: false, error: refusal });
      if (piece.index === 0) pending.set(piece.id, { cmd: piece.cmd!, text: '', next: 0 });
      const request = pending.get(piece.id);
      if (!request || request.next !== piece.index) return JSON.stringify({ ok: false, error: 'La petición llegó incompleta.' });
      request.text += piece.text;
      request.next++;
      if (request.next < piece.count) return JSON.stringify({ ok: true, value: null });
      pending.delete(piece.id);
      joined.push({ cmd: request.cmd, argsText: request.text });
      return answer(request.cmd, request.text);
    });
    return { posted, joined };
  }

  const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;
  const bigArgs = { path: '/tmp/buzón.mbox', data: 'ñ'.repeat(1_500_000) + '📧'.repeat(300_000) + 'x"'.repeat(600_000) };
  const echoLength = (_cmd: string, argsText: string) => JSON.stringify({ ok: true, value: argsText.length });

  it('sends arguments over the bound in pieces that the shell joins to the same JSON text', async () => {
    const { posted, joined } = installJoiningShell(echoLength);
    const text = JSON.stringify(bigArgs);
    expect(await invoke('mail_export_write_to', bigArgs)).toBe(text.length);
    expect(joined).toEqual([{ cmd: 'mail_export_write_to', argsText: text }]);
    const count = Math.ceil(utf8Bytes(text) / (4 << 20));
    expect(posted).toHaveLength(count);
    posted.forEach((message, index) => {
      const { text: piece, ...fields } = message.args as unknown as Piece;
      expect(message.cmd).toBe('@request_part');
      expect(message.key).toBe('k-9');
      expect(fields).toEqual(index === 0 ? { id: 'q1', index, count, cmd: 'mail_export_write_to' } : { id: 'q1', index, count });
      expect(utf8Bytes(piece)).toBeLessThanOrEqual(4 << 20);
    });
  });

  const frame = '{"data":""}'.length;
  it.each([
    ['just under the text threshold', requestTextFrom - frame - 1, 1, 'object'],
    ['at the text threshold', requestTextFrom - frame, 1, 'text'],
    ['exactly the bound', (4 << 20) - frame, 1, 'text'],
    ['one byte over the bound', (4 << 20) - frame + 1, 2, 'text'],
  ])('with a request %s posts %i message(s) as %s', async (_name, length, messages, as) => {
    const { posted, joined } = installJoiningShell(echoLength);
    const args = { data: 'x'.repeat(length) };
    const text = JSON.stringify(args);
    expect(await invoke('sql:batch', args)).toBe(text.length);
    expect(posted).toHaveLength(messages);
    if (as === 'object') {
      expect(posted[0]).toEqual({ cmd: 'sql:batch', args, key: 'k-9' });
      expect(joined).toEqual([]);
    } else {
      expect(posted.every((m) => m.cmd === '@request_part')).toBe(true);
      expect(joined).toEqual([{ cmd: 'sql:batch', argsText: text }]);
    }
  });

  it('posts a call made after a large one only after all of its pieces', async () => {
    const { posted } = installJoiningShell(echoLength);
    const calls = [invoke('sql:batch', bigArgs), invoke('sql:select', { sql: 'SELECT 1' })];
    await Promise.all(calls);
    expect(posted.map((m) => m.cmd)).toEqual(['@request_part', '@request_part', 'sql:select']);
    expect(posted[2].args).toEqual({ sql: 'SELECT 1' });
  });

  it('reads a held answer to the last piece in parts', async () => {
    const value = { rows: Array.from({ length: 50 }, (_, i) => ({ i })) };
    const envelope = JSON.stringify({ ok: true, value });
    const { posted } = installJoiningShell((cmd) => (cmd === 'sql:select' ? JSON.stringify({ ok: true, held: { id: 'r1', parts: 2 } }) : 'unused'));
    const post = win.webkit!.messageHandlers!.pelmora!.postMessage;
    win.webkit!.messageHandlers!.pelmora!.postMessage = async (message: unknown) => {
      const m = message as Posted;
      if (m.cmd !== '@reply_part') return post(message);
      posted.push(m);
      return Number(m.args.index) === 0 ? envelope.slice(0, 40) : envelope.slice(40);
    };
    expect(await invoke('sql:select', bigArgs)).toEqual(value);
    expect(posted.slice(-2).map((m) => m.cmd)).toEqual(['@reply_part', '@reply_part']);
  });

  it('rejects with the refusal of the first piece the shell turned down', async () => {
    installJoiningShell(echoLength, (piece) => (piece.index === 0 ? 'La petición es demasiado grande.' : null));
    await expect(invoke('backup_write_to', bigArgs)).rejects.toBe('La petición es demasiado grande.');
  });

  it('gives every large request its own id', async () => {
    const { posted } = installJoiningShell(echoLength);
    await invoke('sql:batch', bigArgs);
    await invoke('sql:batch', bigArgs);
    const ids = new Set(posted.map((m) => (m.args as unknown as Piece).id));
    expect(ids.size).toBe(2);
  });
});
