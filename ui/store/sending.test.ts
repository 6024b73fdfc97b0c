import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { account, mailboxWith, message } from '../model/testkit';
import type { InlinePart, Mailbox, Message } from '../model/types';
import type { SendOutcome } from '../replica/transport';
import { testEnv } from './testEnv';
import { toastLog } from './toasts';

const NOW = new Date(2026, 2, 18, 10, 0);
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  toastLog.length = 0;
});
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

const outbox = (id: string, over: Partial<Message> = {}) => message(id, { folder: 'outbox', subject: `S ${id}`, ...over });
const base = (messages: Message[] = [message('a')], over: Partial<Mailbox> = {}) => mailboxWith(messages, { accounts: [account('acc-1')], ...over });

/** A send that records what reached the server and answers when let go. */
function server(answers: SendOutcome[] = []) {
  const sent: string[] = [];
  const waiting: (() => void)[] = [];
  return {
    sent,
    release: () => waiting.splice(0).forEach((go) => go()),
    send: async (m: Message) => {
      sent.push(m.id);
      await new Promise<void>((go) => waiting.push(go));
      return answers.shift() ?? { ok: true };
    },
  };
}

async function started(stored: Mailbox, prepare?: (t: ReturnType<typeof testEnv>) => void, over = {}) {
  const t = testEnv(stored, over);
  prepare?.(t);
  await t.mail.getState().init();
  await vi.advanceTimersByTimeAsync(0);
  return t;
}
const folderOf = (t: ReturnType<typeof testEnv>, id: string) => t.mail.getState().mailbox!.messages.find((m) => m.id === id)?.folder;

describe('sending a draft', () => {
  it.each([
    ['no valid To address', { to: 'nadie; x@', cc: 'b@x.test' }, { ok: false, code: 'recipient' }],
    ['an address with characters no envelope carries', { to: 'a(b)@x.test' }, { ok: false, code: 'address', detail: 'a(b)@x.test' }],
  ])('with %s answers why and changes nothing', async (_n, fields, answer) => {
    const s = server();
    const t = await started(base(), (e) => Object.assign(e.transport, { send: s.send }));
    t.mail.getState().openCompose({ ...fields, subject: 'x' });
    const before = t.mail.getState().mailbox;
    expect(await t.mail.getState().sendDraft()).toEqual(answer);
    expect(t.mail.getState().mailbox).toBe(before);
    expect(s.sent).toEqual([]);
  });

  it('with no send operation counts as sent only for the sample and test sources', async () => {
    const sample = await started(base());
    sample.mail.getState().openCompose({ to: 'b@x.test' });
    expect(await sample.mail.getState().sendDraft()).toEqual({ ok: true });
    expect(sample.mail.getState().mailbox!.messages[0].folder).toBe('sent');

    const real = await started(base(), (e) => Object.defineProperty(e.transport, 'kind', { value: 'imap' }));
    real.mail.getState().openCompose({ to: 'b@x.test' });
    const answer = await real.mail.getState().sendDraft();
    expect(answer).toEqual({ ok: false, code: 'config', detail: 'el buzón no tiene servidor de salida' });
    expect(real.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'outbox', sendError: 'config', sendAttempts: 1 });
  });

  it('keeps a file above 25 MB in the outbox with "attachments" naming it, outside the desktop shell', async () => {
    const s = server();
    const t = await started(base(), (e) => Object.assign(e.transport, { send: s.send }));
    t.mail.getState().openCompose({
      to: 'b@x.test',
      attachments: [
        { name: 'video.mp4', size: 30_000_000, kind: 'video', mime: 'video/mp4' },
        { name: 'nota.txt', size: 1, kind: 'doc', mime: 'text/plain', data: 'data:text/plain;base64,QQ==' },
      ],
    });
    expect(await t.mail.getState().sendDraft()).toEqual({ ok: false, code: 'attachments', detail: 'video.mp4' });
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'outbox', sendError: 'attachments', sendDetail: 'video.mp4' });
    expect(s.sent).toEqual([]);
  });

  it('fetches the quoted pictures the replied message lacks before building, so none goes out broken', async () => {
    const logo: InlinePart = { id: 'logo', name: 'logo.png', mime: 'image/png', size: 3, data: 'data:image/png;base64,AAA' };
    const far: InlinePart = { ...logo, id: 'far', name: 'far.png' };
    const replied = message('r', { inline: [logo], html: '<img src="cid:logo"><img src="cid:far">' });
    const outgoing: Message[] = [];
    const fetchInline = vi.fn(async (_m: Message, cids: readonly string[]) => (cids.includes('far') ? [far] : []));
    const t = await started(base([replied]), (e) => Object.assign(e.transport, { send: async (m: Message) => (outgoing.push(m), { ok: true }) }), {
      fetchInline,
    });
    t.mail
      .getState()
      .openCompose({ to: 'b@x.test', inReplyTo: { id: 'r', kind: 'reply' }, quote: { from: 'A', at: 'ayer', text: '', subject: 's', html: replied.html } });
    expect(await t.mail.getState().sendDraft()).toEqual({ ok: true });
    expect(fetchInline).toHaveBeenCalledWith(expect.objectContaining({ id: 'r' }), ['far']);
    expect(outgoing[0].inline?.map((p) => p.id)).toEqual(['logo', 'far']);
  });
});

describe('the outbox', () => {
  it('backs off 30 s, 2 min, 5 min, 15 min, then an hour, and a retry sends at once and counts one more', async () => {
    const answers = Array.from({ length: 8 }, () => ({ ok: false, code: 'rejected', detail: '550 no' }));
    const t = await started(base([outbox('o')]), (e) => Object.assign(e.transport, { send: async () => answers.shift()! }));
    const waits: number[] = [];
    for (let i = 0; i < 6; i++) {
      const m = t.mail.getState().mailbox!.messages.find((x) => x.id === 'o')!;
      waits.push((new Date(m.sendAfter!).getTime() - Date.now()) / 1000);
      vi.setSystemTime(new Date(m.sendAfter!));
      await t.mail.getState().sendDueOutbox();
    }
    expect(waits).toEqual([30, 120, 300, 900, 3600, 3600]);
    expect(await t.mail.getState().retrySend('o')).toMatchObject({ ok: false, code: 'rejected' });
    expect(t.mail.getState().mailbox!.messages.find((x) => x.id === 'o')).toMatchObject({ sendAttempts: 8, sendError: 'rejected', sendDetail: '550 no' });
  });

  it('answers "busy" to a second quick retry and sends the message once', async () => {
    const s = server();
    const t = await started(base([outbox('o', { sendAfter: new Date(NOW.getTime() + 60_000).toISOString(), sendAttempts: 1 })]), (e) =>
      Object.assign(e.transport, { send: s.send }),
    );
    const first = t.mail.getState().retrySend('o');
    expect(await t.mail.getState().retrySend('o')).toEqual({ ok: false, code: 'busy', detail: 'ya se está intentando' });
    s.release();
    expect(await first).toEqual({ ok: true });
    expect([s.sent, folderOf(t, 'o')]).toEqual([['o'], 'sent']);
  });

  it('sends at the first walk a scheduled message that fell due while the program was closed, naming it', async () => {
    const stored = base([
      outbox('o', { subject: 'Informe', sendAt: new Date(NOW.getTime() - 3_600_000).toISOString() }),
      outbox('later', { sendAt: new Date(NOW.getTime() + 3_600_000).toISOString() }),
    ]);
    const sent: string[] = [];
    const t = await started(stored, (e) => Object.assign(e.transport, { send: async (m: Message) => (sent.push(m.id), { ok: true }) }));
    expect([sent, folderOf(t, 'o'), folderOf(t, 'later')]).toEqual([['o'], 'sent', 'outbox']);
    expect(toastLog.at(-1)).toMatchObject({ title: 'Salió el correo programado', description: 'Informe' });
  });

  it('reads each message again before sending it: one cancelled or deleted during a slow send stays put', async () => {
    const s = server();
    const t = await started(base([outbox('o1'), outbox('o2'), outbox('o3')]), (e) => Object.assign(e.transport, { send: s.send }));
    expect(s.sent).toEqual(['o1']);
    t.mail.getState().cancelScheduled(['o2']);
    t.mail.getState().mutate((m) => ({ ...m, messages: m.messages.filter((x) => x.id !== 'o3') }));
    s.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sent).toEqual(['o1']);
    expect([folderOf(t, 'o1'), folderOf(t, 'o2'), folderOf(t, 'o3')]).toEqual(['sent', 'drafts', undefined]);
  });

  it("leaves another window's message alone past 90 s while that window is open, until its outcome arrives", async () => {
    const sent: string[] = [];
    const open = new Set(['compose-new']);
    const t = await started(base(), (e) => Object.assign(e.transport, { send: async (m: Message) => (sent.push(m.id), { ok: true }) }), {
      windows: { windowExists: async (label: string) => open.has(label) },
    });
    const placed = outbox('sent-1');
    t.fire('mail-operations', [{ kind: 'put', message: placed }], 'compose-new');
    await vi.advanceTimersByTimeAsync(300_000);
    expect(sent).toEqual([]);
    expect(await t.mail.getState().retrySend('sent-1')).toMatchObject({ code: 'busy' });
    // The compose window's failure arrives: the hold ends and the walk takes over after the back-off.
    const failed = { ...placed, sendError: 'timeout', sendAttempts: 1, sendAfter: new Date(Date.now() + 30_000).toISOString() };
    t.fire('mail-operations', [{ kind: 'put', message: failed, fields: ['sendError', 'sendAttempts', 'sendAfter'] }], 'compose-new');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sent).toEqual(['sent-1']);
  });

  it('ends a hold once the sending window is gone without an outcome, and ignores unrelated changes of it', async () => {
    const sent: string[] = [];
    const open = new Set(['compose-new', 'letter-x']);
    const t = await started(base(), (e) => Object.assign(e.transport, { send: async (m: Message) => (sent.push(m.id), { ok: true }) }), {
      windows: { windowExists: async (label: string) => open.has(label) },
    });
    t.fire('mail-operations', [{ kind: 'put', message: outbox('sent-1') }], 'compose-new');
    t.fire('mail-operations', [{ kind: 'put', message: { ...outbox('sent-1'), starred: true }, fields: ['starred'] }], 'letter-x');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(sent).toEqual([]);
    open.delete('compose-new');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(sent).toEqual(['sent-1']);
  });
});

describe('the draft while writing', () => {
  const signature = {
    id: 'sig-a',
    name: 'Ana',
    body: 'Ana\n\nGerente',
    accountId: 'acc-1',
    isDefault: true,
    appendOnReply: false,
    inline: [{ id: 'sgn-siga', name: 'l.png', mime: 'image/png', size: 1, data: 'data:image/png;base64,AA' }],
  };
  const other = { id: 'sig-b', name: 'Bea', body: 'Bea', isDefault: false, appendOnReply: true };

  it('closes a fresh compose holding only its signature silently, and removes an emptied saved draft', async () => {
    const t = await started(base([message('draft-1', { folder: 'drafts', to: [], body: ['hola'] })], { signatures: [signature, other] }));
    t.mail.getState().openCompose();
    expect(t.mail.getState().draft.inline.map((p) => p.id)).toEqual(['sgn-siga']);
    const before = t.mail.getState().mailbox;
    t.mail.getState().closeCompose();
    expect(t.mail.getState().mailbox).toBe(before);
    t.mail.getState().openCompose({ id: 'draft-1', body: 'hola' });
    t.mail.getState().updateDraft({ body: '' });
    t.mail.getState().closeCompose();
    expect(folderOf(t, 'draft-1')).toBeUndefined();
  });

  it('swaps signatures in place with their pictures, and a template in append mode keeps the signature last', async () => {
    const t = await started(
      base([], { signatures: [signature, other], templates: [{ id: 'tpl-1', name: 'P', subject: 'Pedido {{n}}', body: 'Va el {{n}}.' }] }),
    );
    t.mail.getState().openCompose({ body: 'Hola' });
    t.mail.getState().setDraftSignature('sig-b');
    expect([t.mail.getState().draft.body, t.mail.getState().draft.inline]).toEqual(['Hola\n\n-- \nBea', []]);
    t.mail.getState().setDraftSignature('sig-a');
    t.mail.getState().applyTemplateToDraft('tpl-1', { n: '42' }, 'append');
    const d = t.mail.getState().draft;
    expect([d.subject, d.body]).toEqual(['Pedido 42', 'Hola\n\nVa el 42.\n\n-- \nAna\n\nGerente\n\n[cid:sgn-siga]']);
    t.mail.getState().removeDraftSignature();
    expect([t.mail.getState().draft.body, t.mail.getState().draft.inline]).toEqual(['Hola\n\nVa el 42.', []]);
  });

  it('autosaves only the draft that changed, whatever it carries', async () => {
    const big = `data:application/octet-stream;base64,${'A'.repeat(200_000)}`;
    const t = await started(base([message('a'), message('b')]));
    t.mail.getState().openCompose({ to: 'b@x.test', attachments: [{ name: 'big.bin', size: 150_000, kind: 'other', mime: '', data: big }] });
    t.mail.getState().autosaveDraft();
    await vi.advanceTimersByTimeAsync(300);
    t.transport.pushed = [];
    const others = t.mail.getState().mailbox!.messages.filter((m) => m.folder !== 'drafts');
    t.mail.getState().updateDraft({ body: 'una letra' });
    t.mail.getState().autosaveDraft();
    await vi.advanceTimersByTimeAsync(300);
    const ops = t.transport.pushed.flat();
    expect(ops.map((op) => (op.kind === 'put' ? op.message.id : op.kind))).toEqual([t.mail.getState().draft.id]);
    expect(
      t.mail
        .getState()
        .mailbox!.messages.filter((m) => m.folder !== 'drafts')
        .every((m, i) => m === others[i]),
    ).toBe(true);
    t.mail.getState().autosaveDraft();
    expect(t.mail.getState().draftBase).toBe(t.mail.getState().draft);
  });
});
