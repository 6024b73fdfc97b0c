import { afterEach, beforeEach, vi } from 'vitest';
import { account, mailboxWith, message } from '../model/testkit';
import type { Mailbox, Message } from '../model/types';
import type { SendOutcome } from '../sync/transport';
import { forwardOps } from '../sync/forward';
import { testEnv } from './testEnv';
import { toastLog } from './toasts';
import { burnDuration } from './actions/messages';
import { nextSendAttempt } from '../model/outbox';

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

const base = (messages: Message[] = [message('a'), message('b'), message('c')], over: Partial<Mailbox> = {}) =>
  mailboxWith(messages, { accounts: [account('acc-1')], ...over });

async function started(stored: Mailbox = base(), over = {}, prepare?: (t: ReturnType<typeof testEnv>) => void) {
  const t = testEnv(stored, over);
  prepare?.(t);
  await t.mail.getState().init();
  await vi.advanceTimersByTimeAsync(0);
  t.transport.pushed = [];
  return t;
}
const lastToast = () => toastLog.at(-1);
const ids = (m: Mailbox | null) => m!.messages.map((x) => x.id);

describe('trash', () => {
  it('moves one message from a box to the trash with an undo that puts it back in the box', async () => {
    const { mail } = await started(base([message('a', { folder: 'box', boxId: 'box-1' }), message('b')]));
    mail.getState().trash(['a']);
    expect(mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'trash' });
    expect(lastToast()).toMatchObject({ tone: 'success', title: 'Enviado a la papelera', description: 'Ana · Subject a', duration: 8000 });
    lastToast()!.action!.run();
    expect(mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'box', boxId: 'box-1' });
    expect(mail.getState().lastTrash).toBeNull();
  });

  it('counts several in the toast and does nothing for messages already in the trash', async () => {
    const { mail } = await started(base([message('a'), message('b'), message('t', { folder: 'trash' })]));
    mail.getState().trash(['a', 'b']);
    expect(lastToast()?.title).toBe('2 correos a la papelera');
    const before = mail.getState().lastTrash;
    const count = toastLog.length;
    mail.getState().trash(['t']);
    expect(mail.getState().lastTrash).toBe(before);
    expect(toastLog).toHaveLength(count);
  });

  it('purges after the set days, warns once about what expires soon, and rescues both', async () => {
    const day = 86_400_000;
    const trashed = (id: string, ago: number) => message(id, { folder: 'trash', trashedAt: new Date(NOW.getTime() - ago).toISOString() });
    const stored = base([trashed('old', 30 * day + 60_000), trashed('soon1', 29 * day), trashed('soon2', 28.5 * day)]);
    stored.settings = { ...stored.settings, trashAutoPurgeDays: 30 };
    const { mail } = await started(stored);
    expect(ids(mail.getState().mailbox)).toEqual(['soon1', 'soon2']);
    const warning = toastLog.find((t) => t.tone === 'warning')!;
    expect(warning).toMatchObject({ title: '2 correos se van a quemar solos', description: 'Subject soon1 · Subject soon2', duration: 12000 });
    expect(toastLog.find((t) => t.title === 'La papelera se vació sola')).toBeTruthy();
    const warnings = toastLog.filter((t) => t.tone === 'warning').length;
    mail.getState().warnTrashExpiring();
    expect(toastLog.filter((t) => t.tone === 'warning')).toHaveLength(warnings);
    warning.action!.run();
    expect(mail.getState().mailbox!.messages.every((m) => m.folder === 'inbox')).toBe(true);
    expect(lastToast()?.title).toBe('2 correos volvieron a la bandeja');
  });

  it('asks about the trashed ids only, and trashes when none is trashed', async () => {
    const { mail } = await started(base([message('a'), message('t', { folder: 'trash' })]));
    mail.getState().askDelete(['a', 't']);
    expect(mail.getState().confirmDelete).toEqual(['t']);
    mail.getState().cancelDelete();
    mail.getState().askDelete(['a']);
    expect(mail.getState().mailbox!.messages[0].folder).toBe('trash');
  });
});

describe('burn', () => {
  it('removes five messages after the animation, quicker with reduced motion', async () => {
    expect([burnDuration(5, false), burnDuration(5, true)]).toEqual([1520, 296]);
    const five = ['a', 'b', 'c', 'd', 'e'].map((id) => message(id));
    const { mail } = await started(base(five));
    mail.getState().burn(['a', 'b', 'c', 'd', 'e']);
    expect(mail.getState().burning).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1519);
    expect(ids(mail.getState().mailbox)).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1);
    expect(ids(mail.getState().mailbox)).toEqual([]);
    expect(lastToast()?.title).toBe('5 sobres quemados');
  });

  it('a second burn while the first animates deletes the first batch at once', async () => {
    const { mail } = await started();
    mail.getState().burn(['a']);
    await vi.advanceTimersByTimeAsync(500);
    mail.getState().burn(['b']);
    expect(ids(mail.getState().mailbox)).toEqual(['b', 'c']);
    expect(mail.getState().burning).toEqual(['b']);
    await vi.advanceTimersByTimeAsync(1240);
    expect(ids(mail.getState().mailbox)).toEqual(['c']);
  });
});

describe('sending', () => {
  const outbox = (id: string, over: Partial<Message> = {}) => message(id, { accountId: 'acc-1', folder: 'outbox', ...over });

  function sender(answers: SendOutcome[], gate?: Promise<void>) {
    const sent: string[] = [];
    return {
      sent,
      send: async (m: Message) => {
        sent.push(m.id);
        if (gate) await gate;
        return answers.shift() ?? { ok: true };
      },
    };
  }

  it('answers "recipient" without a valid To address and changes nothing', async () => {
    const { mail } = await started();
    const before = mail.getState().mailbox;
    mail.getState().updateDraft({ to: 'no es una dirección' });
    expect(await mail.getState().sendDraft()).toEqual({ ok: false, code: 'recipient' });
    expect(mail.getState().mailbox).toBe(before);
  });

  it('sends a reply, marks the replied message and removes its saved draft', async () => {
    const { mail } = await started(base([message('a'), message('draft-1', { folder: 'drafts' })]));
    mail.getState().openCompose({ id: 'draft-1', accountId: 'acc-1', to: 'bob@example.test', subject: '', body: 'Hola',
      inReplyTo: { id: 'a', kind: 'reply-all' } });
    const result = await mail.getState().sendDraft();
    expect(result.ok).toBe(true);
    const m = mail.getState().mailbox!;
    expect(m.messages[0]).toMatchObject({ folder: 'sent', subject: '(sin asunto)', threadId: 'th-a', unread: false });
    expect(m.messages.find((x) => x.id === 'a')?.dispatch).toBe('reply-all');
    expect(m.messages.some((x) => x.id === 'draft-1')).toBe(false);
  });

  it('backs off 30 s, 2, 5 and 15 min and then an hour after each failure', () => {
    expect([1, 2, 3, 4, 5, 9, 0].map((n) => new Date(nextSendAttempt(n, NOW)).getTime() - NOW.getTime()))
      .toEqual([30_000, 120_000, 300_000, 900_000, 3_600_000, 3_600_000, 30_000]);
  });

  it('the walk skips held, busy and no longer due messages, and toasts what went out', async () => {
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    const s = sender([{ ok: true }, { ok: true }], gate);
    const t = await started(base([outbox('o1', { subject: 'Uno' }), outbox('o2'), outbox('o3', { subject: 'Tres' })]), {}, (env) => {
      Object.assign(env.transport, { send: s.send });
    });
    // The start-up walk is sending o1 and waits for its answer.
    expect(s.sent).toEqual(['o1']);
    t.mail.getState().applyRemote([{ kind: 'put', message: outbox('o2', { subject: 'held' }) }]);
    t.mail.getState().cancelScheduled(['o1', 'o3']);
    expect(await t.mail.getState().retrySend('o1')).toEqual({ ok: false, code: 'busy', detail: 'ya se está intentando' });
    open();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sent).toEqual(['o1']);
    const folders = Object.fromEntries(t.mail.getState().mailbox!.messages.map((m) => [m.id, m.folder]));
    expect(folders).toEqual({ o1: 'sent', o2: 'outbox', o3: 'drafts' });
    expect(lastToast()).toMatchObject({ title: 'Salió el correo programado', description: 'Uno' });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.sent).toEqual(['o1']);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(s.sent).toEqual(['o1', 'o2']);
  });

  it('records a failure with its code and next attempt, and a retry sends at once', async () => {
    const s = sender([{ ok: false, code: 'timeout', detail: 'lento' }, { ok: true }]);
    const t = await started(base([outbox('o1')]), {}, (env) => {
      Object.assign(env.transport, { send: s.send });
    });
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({
      folder: 'outbox', sendError: 'timeout', sendDetail: 'lento', sendAttempts: 1,
      sendAfter: new Date(NOW.getTime() + 30_000).toISOString(),
    });
    expect(await t.mail.getState().retrySend('o1')).toEqual({ ok: true });
    expect(t.mail.getState().mailbox!.messages[0].folder).toBe('sent');
  });
});

describe('accounts', () => {
  it('keeps a credential another account still uses and never deletes the removed mail on the server', async () => {
    const shared = { credentialRef: 'account:same@example.test' };
    const stored = base([message('a', { accountId: 'acc-1' }), message('b', { accountId: 'acc-2' })],
      { accounts: [account('acc-1', shared), account('acc-2', shared)] });
    const t = await started(stored);
    const result = await t.mail.getState().removeAccount('acc-1');
    expect(result).toEqual({ ok: true, removed: { messages: 1, events: 0, signatures: 0, boxes: 0 }, credentialForgotten: false });
    await vi.advanceTimersByTimeAsync(250);
    const drop = t.transport.pushed.flat().find((op) => op.kind === 'drop');
    expect(drop).toEqual({ kind: 'drop', id: 'a', local: true });
  });

  it('refuses a password account with an empty secret and keeps accounts unchanged', async () => {
    const t = await started();
    const before = t.mail.getState().mailbox!.accounts;
    expect(await t.mail.getState().addAccount(account('acc-9'), '')).toEqual({ ok: false, persisted: false, error: 'empty' });
    expect(t.mail.getState().mailbox!.accounts).toBe(before);
    expect(await t.mail.getState().updateAccount({ ...account('acc-1'), email: 'new@example.test' }, undefined, 'account:acc-1@example.test'))
      .toEqual({ ok: false, persisted: false, error: 'credential' });
  });

  it('removing the shown account shows all accounts; keepMessages keeps the mail', async () => {
    const t = await started(base([message('a')]));
    t.mail.getState().setAccount('acc-1');
    const result = await t.mail.getState().removeAccount('acc-1', { keepMessages: true });
    expect(result.removed.messages).toBe(0);
    expect(t.mail.getState().accountId).toBe('');
    expect(ids(t.mail.getState().mailbox)).toEqual(['a']);
  });
});

describe('rules', () => {
  it('answers the count, names the rule in the toast and undoes', async () => {
    const rule = { id: 'r', name: 'Boletines', enabled: true, conditions: [{ field: 'subject' as const, op: 'contains' as const, value: 'Subject' }], actions: [{ kind: 'star' as const }] };
    const t = await started(base(undefined, { rules: [rule, { ...rule, id: 'off', enabled: false }] }));
    expect(t.mail.getState().applyRuleToExisting('off')).toBe(0);
    expect(lastToast()?.title).toBe('La regla está desactivada: activala para aplicarla a lo que ya tenés');
    expect(t.mail.getState().applyRuleToExisting('r')).toBe(3);
    expect(lastToast()).toMatchObject({ title: '«Boletines» tocó 3 correos', duration: 10000 });
    lastToast()!.action!.run();
    expect(t.mail.getState().mailbox!.messages.every((m) => !m.starred)).toBe(true);
  });
});

describe('between windows', () => {
  it('a letter window forwards what changed and says "mailbox-changed" only after the forward', async () => {
    const order: string[] = [];
    let release!: () => void;
    const t = testEnv(base(), {
      search: '?letter=a', desktop: () => true,
      emitToMain: async (event) => {
        order.push(`start:${event}`);
        if (event === 'mail-operations') await new Promise<void>((resolve) => (release = resolve));
        order.push(`done:${event}`);
      },
    });
    await t.mail.getState().init();
    t.mail.getState().markRead(['a']);
    await vi.advanceTimersByTimeAsync(250);
    t.mail.getState().mergeFetched(base([message('new'), message('a'), message('b'), message('c')]));
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['start:mail-operations']);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['start:mail-operations', 'done:mail-operations', 'start:mailbox-changed', 'done:mailbox-changed']);
    expect(t.transport.pushed).toHaveLength(0);
  });

  it('a forward that fails becomes the sync error', async () => {
    const t = testEnv(base(), { search: '?compose=new', desktop: () => true, emitToMain: async () => { throw 'sin ventana principal'; } });
    await t.mail.getState().init();
    t.mail.getState().toggleStar('a');
    await vi.advanceTimersByTimeAsync(250);
    expect(t.mail.getState()).toMatchObject({ syncError: 'sin ventana principal', pendingOps: 1 });
  });

  it('the main window accepts operations only from letter and compose windows, and only well formed', async () => {
    const t = await started();
    const read = { ...message('a'), unread: false };
    t.fire('mail-operations', [{ kind: 'put', message: read, fields: ['unread'] }], 'main');
    t.fire('mail-operations', [{ kind: 'put', message: { id: 'a' } }], 'letter-a');
    t.fire('mail-operations', [], 'letter-a');
    t.fire('mail-operations', { kind: 'drop', id: 'a' }, 'letter-a');
    expect(t.mail.getState().mailbox!.messages[0].unread).toBe(true);
    t.fire('mail-operations', [{ kind: 'put', message: read, fields: ['unread'] }], 'letter-a');
    expect(t.mail.getState().mailbox!.messages[0].unread).toBe(false);
  });

  it('applies forwarded fields only, idempotently, without reverting the main window\'s own edits', async () => {
    const t = await started();
    const letterBase = t.mail.getState().mailbox!;
    const inLetter = { ...letterBase, messages: letterBase.messages.map((m) => (m.id === 'a' ? { ...m, unread: false } : m)) };
    const ops = forwardOps(letterBase, inLetter);
    t.mail.getState().toggleStar('a'); // edited meanwhile in the main window
    t.mail.getState().applyRemote(ops);
    const once = t.mail.getState().mailbox;
    t.mail.getState().applyRemote(ops);
    expect(t.mail.getState().mailbox).toBe(once);
    expect(once!.messages[0]).toMatchObject({ unread: false, starred: true });
  });

  it('takes only the letter window size from another window\'s settings, and rules record by record', async () => {
    const t = await started();
    const other = t.mail.getState().mailbox!;
    const rule = { id: 'r1', name: 'x', enabled: true, conditions: [], actions: [] };
    const changed = { ...other, rules: [rule], settings: { ...other.settings, theme: 'dark' as const, letterWindowSize: { width: 900, height: 700 } } };
    t.mail.getState().applyRemote(forwardOps(other, changed));
    const s = t.mail.getState().mailbox!.settings;
    expect([s.theme, s.letterWindowSize]).toEqual([other.settings.theme, { width: 900, height: 700 }]);
    expect(t.mail.getState().mailbox!.rules).toEqual([rule]);
  });
});

describe('account checks outside the shell', () => {
  it('asks the demonstration server when the form test gives no answer, and records saved checks', async () => {
    const { FakeTransport } = await import('../demo/fakeTransport');
    const { accountFormFor } = await import('../accounts/providers');
    const stored = base(undefined, { accounts: [account('acc-1', { email: 'a@x.example', servers: {
      imap: { host: 'imap.x.example', port: 993, security: 'tls', username: '' },
      smtp: { host: 'smtp.x.example', port: 465, security: 'tls', username: '' } } })] });
    const t = await started(stored, { transport: new FakeTransport({ storage: null, seed: () => stored }) });
    const form = { ...accountFormFor('a@x.example', 'X'), password: 'abcd' };
    expect(await t.mail.getState().probeAccount(form, 'imap')).toMatchObject({ ok: true, code: 'ok', detail: 'imap.x.example:993' });
    const outcomes = await t.mail.getState().checkAccount('acc-1');
    expect(outcomes.map((o) => [o.protocol, o.code])).toEqual([['imap', 'credential'], ['smtp', 'credential']]);
    expect(t.mail.getState().mailbox!.accounts[0].check).toMatchObject({ imap: { ok: false, code: 'credential' }, smtp: { ok: false } });
    expect(await t.mail.getState().reconnectAccount('acc-1')).toEqual({ ok: false, code: 'config' });
  });
});

describe('letter windows', () => {
  it('outside the shell pops a letter out in the page, focuses it instead of a second one, and docks it', async () => {
    const t = await started();
    t.mail.getState().open('a');
    t.mail.getState().popOut('a');
    t.mail.getState().popOut('b');
    t.mail.getState().popOut('a');
    expect(t.mail.getState().letterWindows.map((w) => [w.messageId, w.z, w.native])).toEqual([['a', 2, false], ['b', 1, false]]);
    expect(t.mail.getState().openId).toBeNull();
    t.mail.getState().dockWindow('a');
    await vi.advanceTimersByTimeAsync(220);
    expect(t.mail.getState()).toMatchObject({ openId: 'a', revealId: 'a' });
    expect(t.mail.getState().letterWindows.map((w) => w.messageId)).toEqual(['b']);
  });

  it('in the shell writes the database first (at most 120 ms) and falls back to the page when no window opens', async () => {
    const calls: string[] = [];
    const t = await started(base(), {
      desktop: () => true,
      windows: {
        openLetterWindow: async (id: string) => { calls.push(`open:${id}`); return id === 'a'; },
        focusLetterWindow: async () => true,
        onLetterWindowDestroyed: (id: string, done: () => void) => { calls.push(`watch:${id}`); setTimeout(done, 1000); return () => undefined; },
        showCurrentWindow: async () => undefined,
      },
    });
    t.transport.saveLocal = async () => {
      calls.push('save');
      await new Promise((resolve) => setTimeout(resolve, 5000));
    };
    t.mail.getState().popOut('a');
    t.mail.getState().popOut('b');
    await vi.advanceTimersByTimeAsync(119);
    expect(calls).toEqual(['save', 'save']);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual(['save', 'save', 'open:a', 'watch:a', 'open:b']);
    expect(t.mail.getState().letterWindows.map((w) => [w.messageId, w.native])).toEqual([['a', true], ['b', false]]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.mail.getState().letterWindows.map((w) => w.messageId)).toEqual(['b']);
  });
});

describe('search', () => {
  it('answers three empty lists without a mailbox and finds by subject with one', async () => {
    const t = testEnv(base());
    expect(await t.mail.getState().search('subject')).toEqual({ messages: [], contacts: [], labels: [] });
    await t.mail.getState().init();
    expect((await t.mail.getState().search('Subject b')).messages.map((m) => m.id)).toContain('b');
  });
});

describe('starting over and older mail', () => {
  it('reset brings a fresh mailbox and a neutral view; restore pushes nothing', async () => {
    const t = await started();
    t.mail.getState().open('a');
    t.mail.getState().setSelection(['a', 'b', 'a']);
    expect(t.mail.getState().selection).toEqual(['a', 'b']);
    t.store.stored = base([message('fresh')]);
    await t.mail.getState().reset();
    expect(t.mail.getState()).toMatchObject({ openId: null, selection: [], letterWindows: [], burning: [] });
    const restored = await t.mail.getState().restoreBackup({ mailbox: base([message('r1'), message('r2')]) });
    expect(restored).toEqual({ messages: 2, accounts: 1, cached: 0 });
    await vi.advanceTimersByTimeAsync(1000);
    expect(t.transport.pushed).toEqual([]);
  });

  it('records a folder with nothing older under the shown account and folder', async () => {
    const t = await started();
    let asked = 0;
    Object.assign(t.transport, { older: async (m: Mailbox) => { asked++; return m; } });
    await t.mail.getState().loadOlder();
    expect(t.mail.getState().olderDone).toEqual(['\0inbox']);
    await t.mail.getState().loadOlder();
    expect(asked).toBe(1);
    Object.assign(t.transport, { older: async () => { throw 'caído'; } });
    t.mail.getState().setFolder('archive');
    await t.mail.getState().loadOlder();
    expect(lastToast()).toMatchObject({ tone: 'error', title: 'No se pudo traer lo anterior' });
    expect(t.mail.getState().loadingOlder).toBe(false);
  });
});

describe('closing compose', () => {
  it('saves nothing for an untouched new draft, saves a written one, and removes a saved draft emptied of everything', async () => {
    const t = await started();
    const count = () => t.mail.getState().mailbox!.messages.length;
    t.mail.getState().openCompose({ accountId: 'acc-1' });
    t.mail.getState().closeCompose();
    expect(count()).toBe(3);
    t.mail.getState().openCompose({ accountId: 'acc-1' });
    t.mail.getState().updateDraft({ to: 'bob@example.test', subject: 'Hola' });
    t.mail.getState().closeCompose();
    const saved = t.mail.getState().mailbox!.messages[0];
    expect([count(), saved.folder, saved.subject]).toEqual([4, 'drafts', 'Hola']);
    t.mail.getState().openCompose({ id: saved.id, accountId: 'acc-1', to: 'bob@example.test', subject: 'Hola' });
    t.mail.getState().updateDraft({ to: '', subject: '', body: '' });
    t.mail.getState().closeCompose();
    expect(count()).toBe(3);
  });
});

describe('boxes', () => {
  it('creates "Caja" as box-1, files messages once and pulses only on a gain', async () => {
    const t = await started();
    const id = t.mail.getState().createBox('  ', 'kraft', { width: 1200, left: 0, right: 0 }, 'weird');
    expect(id).toBe('box-1');
    expect(t.mail.getState().mailbox!.boxes![0]).toMatchObject({ id: 'box-1', name: 'Caja', labelStyle: 'clasica' });
    t.mail.getState().sendToBox(['a'], 'box-1');
    const pulse = t.mail.getState().boxPulse['box-1'];
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'box', boxId: 'box-1' });
    vi.advanceTimersByTime(1000);
    const before = t.mail.getState().mailbox;
    t.mail.getState().sendToBox(['a'], 'box-1');
    expect(t.mail.getState().mailbox).toBe(before);
    expect(t.mail.getState().boxPulse['box-1']).toBe(pulse);
    t.mail.getState().openBox('box-1');
    t.mail.getState().deleteBox('box-1');
    expect(t.mail.getState()).toMatchObject({ openBoxId: null });
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'inbox' });
  });
});

describe('draft signatures', () => {
  it('puts a signature with its picture in the draft and takes both out again', async () => {
    const picture = { id: 'sgn-1', name: 'logo.png', mime: 'image/png', size: 3, data: 'data:image/png;base64,AAA' };
    const signature = { id: 's1', name: 'Trabajo', body: 'Ana', isDefault: false, appendOnReply: true, inline: [picture] };
    const t = await started(base(undefined, { signatures: [signature] }));
    t.mail.getState().openCompose({ accountId: 'acc-1', body: 'Hola' });
    expect(t.mail.getState().draft).toMatchObject({ body: 'Hola\n\n-- \nAna\n\n[cid:sgn-1]', inline: [picture] }); // the only signature
    t.mail.getState().removeDraftSignature();
    expect(t.mail.getState().draft).toMatchObject({ body: 'Hola', inline: [] });
    t.mail.getState().setDraftSignature('nope');
    expect(t.mail.getState().draft.body).toBe('Hola');
    t.mail.getState().setDraftSignature('s1');
    expect(t.mail.getState().draft.body).toBe('Hola\n\n-- \nAna\n\n[cid:sgn-1]');
    expect(t.mail.getState().draft.inline).toEqual([picture]);
    t.mail.getState().removeDraftSignature();
    expect(t.mail.getState().draft).toMatchObject({ body: 'Hola', inline: [] });
  });
});

describe('importMail', () => {
  const file = (name: string, subjects: (string | [string, string])[], problem: { code: string; detail: string } | null = null) => ({
    file: name, problem,
    messages: subjects.map((s) => {
      const [subject, folder] = Array.isArray(s) ? s : [s, undefined];
      return {
        messageId: `<${subject}@x.test>`, subject, from: [{ email: 'ana@x.test' }], to: [], cc: [], bcc: [], replyTo: [],
        date: null, text: subject, html: null, preview: '', attachments: [], inline: [], ...(folder ? { folder } : {}),
      };
    }),
  });

  it('adds the messages of every file, files folders into boxes and reports problems', async () => {
    const pick = vi.fn(async () => [
      file('a.mbox', ['uno', 'dos']), file('b.pst', [['tres', 'Clientes'], ['uno', 'Clientes']]),
      file('c.eml', [], { code: 'not-a-message', detail: 'los bytes no son un mensaje MIME' }),
    ]);
    const { mail } = await started(base(), { pickMailFiles: pick });
    const result = await mail.getState().importMail('acc-1');
    expect(result).toEqual({
      added: 3, skipped: 1, files: 3, boxes: 1,
      problems: [{ file: 'c.eml', code: 'not-a-message', detail: 'los bytes no son un mensaje MIME' }],
    });
    const added = mail.getState().mailbox!.messages.slice(0, 3);
    expect(added.map((m) => [m.subject, m.folder, m.accountId, m.unread])).toEqual([
      ['uno', 'inbox', 'acc-1', false], ['dos', 'inbox', 'acc-1', false], ['tres', 'box', 'acc-1', false],
    ]);
    expect(mail.getState().mailbox!.boxes!.find((b) => b.id === added[2].boxId)?.name).toBe('Clientes');
    // The same files again add nothing.
    const before = mail.getState().mailbox;
    expect(await mail.getState().importMail('acc-1')).toMatchObject({ added: 0, skipped: 4, boxes: 0 });
    expect(mail.getState().mailbox).toBe(before);
  });

  it('answers null and changes nothing when the user cancels', async () => {
    const { mail, transport } = await started(base(), { pickMailFiles: async () => null });
    const before = mail.getState().mailbox;
    expect(await mail.getState().importMail('acc-1')).toBeNull();
    await vi.advanceTimersByTimeAsync(1000);
    expect(mail.getState().mailbox).toBe(before);
    expect(transport.pushed).toEqual([]);
  });

  it('saves the imported messages with the next push', async () => {
    const { mail, transport } = await started(base(), { pickMailFiles: async () => [file('a.eml', ['hola'])] });
    await mail.getState().importMail('acc-1');
    await vi.advanceTimersByTimeAsync(300);
    expect(transport.pushed.flat().map((op) => op.kind === 'put' && op.message.subject)).toEqual(['hola']);
  });
});

describe('applyTemplateToDraft', () => {
  const signature = { id: 'sig-1', name: 'Firma', body: 'Ana\nPelmora', isDefault: true, appendOnReply: true };
  const templates = [
    { id: 'tpl-1', name: 'Pedido', subject: 'Pedido {{numero}}', body: 'El pedido {{numero}} sale hoy.' },
    { id: 'tpl-2', name: 'Sin asunto', subject: '', body: 'Gracias.' },
  ];
  const withDraft = async (body: string, subject = 'Asunto mío') => {
    const t = await started(base(undefined, { signatures: [signature], templates }));
    t.mail.getState().updateDraft({ body, subject });
    return t;
  };
  const block = '-- \nAna\nPelmora';

  it.each([
    ['append keeps the line, then the template, then the signature', `Una línea.\n\n${block}`, 'append', `Una línea.\n\nEl pedido 42 sale hoy.\n\n${block}`],
    ['append to an empty body is the template alone', `${block}`, 'append', `El pedido 42 sale hoy.\n\n${block}`],
    ['replace drops what was written but keeps the signature', `Una línea.\n\n${block}`, 'replace', `El pedido 42 sale hoy.\n\n${block}`],
    ['without a signature nothing is added', 'Una línea.', 'append', 'Una línea.\n\nEl pedido 42 sale hoy.'],
  ] as const)('%s', async (_, body, mode, expected) => {
    const { mail } = await withDraft(body);
    mail.getState().applyTemplateToDraft('tpl-1', { numero: '42' }, mode);
    expect(mail.getState().draft).toMatchObject({ body: expected, subject: 'Pedido 42' });
  });

  it('keeps the subject when the template has none, and does nothing for an unknown id', async () => {
    const { mail } = await withDraft('Hola');
    mail.getState().applyTemplateToDraft('tpl-2');
    expect(mail.getState().draft).toMatchObject({ body: 'Gracias.', subject: 'Asunto mío' });
    const before = mail.getState().draft;
    mail.getState().applyTemplateToDraft('tpl-nope', {}, 'append');
    expect(mail.getState().draft).toBe(before);
  });
});
