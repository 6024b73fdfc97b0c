// @vitest-environment jsdom
// The store over the IMAP transport and a scripted back end: what a user of the window sees.
import { shellWindow } from '../bridge/globals';
import { installScriptedShell, removeScriptedShell, type ShellCall } from '../bridge/testing/scriptedShell';
import { emptyMailbox } from '../model/mailbox';
import { account } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { testEnv } from '../store/testEnv';
import { ImapTransport } from './imapTransport';
import { MemoryMailboxStore } from '../replica/stores';
import { parsedMail, ScriptedMailBackEnd } from './testing/scriptedMailBackEnd';

let backEnd: ScriptedMailBackEnd;
let calls: ShellCall[];

beforeEach(() => {
  backEnd = new ScriptedMailBackEnd();
  calls = installScriptedShell(backEnd.answer);
  backEnd.server('imap.test').folders = [
    {
      name: 'INBOX',
      uidValidity: 9,
      next: 3,
      mails: [1, 2].map((uid) => ({ uid, flags: [], parsed: parsedMail({ subject: `Carta ${uid}`, messageId: `<c${uid}@x>` }) })),
    },
    { name: 'Papelera', uidValidity: 9, next: 1, mails: [] },
  ];
});
afterEach(removeScriptedShell);

it('fills the desk from the server, sends a change back and shows a letter that arrives by IDLE', async () => {
  const server = { host: 'imap.test', port: 993, security: 'tls' as const, username: '' };
  const acc = account('acc-1', { email: 'yo@example.test', servers: { imap: server, smtp: server } });
  const stored = { ...emptyMailbox(), accounts: [acc] };
  const store = new MemoryMailboxStore(stored);
  const { mail } = testEnv(stored, { transport: new ImapTransport({ store }), desktop: () => true });
  await mail.getState().init();
  await vi.waitFor(() =>
    expect(
      mail
        .getState()
        .mailbox?.messages.map((m) => m.subject)
        .sort(),
    ).toEqual(['Carta 1', 'Carta 2']),
  );
  expect(calls.filter((c) => c.cmd === 'mail_watch_start')).toHaveLength(1);

  const first = mail.getState().mailbox!.messages.find((m) => m.subject === 'Carta 1')!;
  mail.getState().markRead([first.id]);
  await vi.waitFor(() => expect(backEnd.server('imap.test').folders[0].mails[0].flags).toEqual(['\\Seen']));
  expect(mail.getState().syncError).toBeNull();

  backEnd.server('imap.test').folders[0].mails.push({ uid: 3, flags: [], parsed: parsedMail({ subject: 'Recién llegada', messageId: '<c3@x>' }) });
  shellWindow()!.__pelmoraDispatch!({ event: 'mail://watch', payload: { accountId: 'acc-1', state: 'arrived' } });
  await vi.waitFor(() => expect(mail.getState().mailbox?.messages.map((m) => m.subject)).toContain('Recién llegada'));
  expect(store.stored?.messages.find((m) => m.id === first.id)?.remote).toEqual({ folder: 'INBOX', uid: 1, uidValidity: 9 });

  mail.getState().trash([first.id]);
  await vi.waitFor(() => expect(backEnd.server('imap.test').folders[1].mails).toHaveLength(1));
  expect(backEnd.server('imap.test').folders[0].mails.map((m) => m.uid)).toEqual([2, 3]);
});

it('shows a flag set or cleared by another client at the next fetch, and a later change here does not undo it', async () => {
  const server = { host: 'imap.test', port: 993, security: 'tls' as const, username: '' };
  const acc = account('acc-1', { email: 'yo@example.test', servers: { imap: server, smtp: server } });
  const stored = { ...emptyMailbox(), accounts: [acc] };
  const store = new MemoryMailboxStore(stored);
  const { mail } = testEnv(stored, { transport: new ImapTransport({ store }), desktop: () => true });
  await mail.getState().init();
  await vi.waitFor(() => expect(mail.getState().mailbox?.messages).toHaveLength(2));
  const mails = backEnd.server('imap.test').folders[0].mails;
  const idOf = (subject: string) => mail.getState().mailbox!.messages.find((m) => m.subject === subject)!.id;
  const shown = (subject: string) => {
    const m = mail.getState().mailbox!.messages.find((x) => x.subject === subject)!;
    return { unread: m.unread, starred: m.starred };
  };
  // Another client reads the first letter; and this one reads the second, while the server
  // clears nothing of it.
  mails[0].flags = ['\\Seen'];
  mail.getState().markRead([idOf('Carta 2')]);
  await vi.waitFor(() => expect(mails[1].flags).toEqual(['\\Seen']));
  mails[1].flags = ['\\Seen', '\\Flagged'];
  await mail.getState().refreshInbox();
  expect(shown('Carta 1')).toEqual({ unread: false, starred: false });
  expect(shown('Carta 2')).toEqual({ unread: false, starred: true });
  expect(mail.getState().pendingCount()).toBe(0);

  // Stars here go out alone: the read mark set elsewhere stays on the server.
  mail.getState().toggleStar(idOf('Carta 1'));
  await vi.waitFor(() => expect(mails[0].flags.sort()).toEqual(['\\Flagged', '\\Seen']));
  // Unread elsewhere while starred here and not pushed yet: the server's unread and this star both stay.
  mails[1].flags = ['\\Flagged'];
  mail.getState().toggleStar(idOf('Carta 2'));
  await mail.getState().refreshInbox();
  await vi.waitFor(() => expect(mails[1].flags).toEqual([]));
  expect(shown('Carta 2')).toEqual({ unread: true, starred: false });
  expect(store.stored?.messages.find((m) => m.subject === 'Carta 2')).toMatchObject({ unread: true, starred: false });
});

describe('a server that goes away and comes back', () => {
  const server = { host: 'imap.test', port: 993, security: 'tls' as const, username: '' };
  const acc = account('acc-1', { email: 'yo@example.test', servers: { imap: server, smtp: server } });
  const watch = (state: string, detail?: string) =>
    shellWindow()!.__pelmoraDispatch!({ event: 'mail://watch', payload: { accountId: 'acc-1', state, ...(detail ? { detail } : {}) } });

  async function started(recoveryMs: number) {
    const stored = { ...emptyMailbox(), accounts: [acc] };
    const { mail } = testEnv(stored, { transport: new ImapTransport({ store: new MemoryMailboxStore(stored), recoveryMs }), desktop: () => true });
    await mail.getState().init();
    await vi.waitFor(() => expect(mail.getState().mailbox?.messages).toHaveLength(2));
    return mail;
  }

  it.each([
    ['its watcher signs in again', 60_000, true],
    ['the next try, a few seconds later', 30, false],
  ])('names the account and the cause, and pushes what waited as soon as %s', async (_, recoveryMs, idle) => {
    const mail = await started(recoveryMs);
    backEnd.server('imap.test').failure = 'unreachable: Connection refused';
    watch('reconnecting', 'unreachable: Connection refused');
    expect(mail.getState().accountAlerts).toMatchObject([{ accountId: 'acc-1', code: 'unreachable', when: 'fetch', detail: 'Connection refused' }]);
    const first = mail.getState().mailbox!.messages.find((m) => m.subject === 'Carta 1')!;
    mail.getState().markRead([first.id]);
    await vi.waitFor(() => expect(mail.getState().syncError).not.toBeNull());
    expect(backEnd.server('imap.test').folders[0].mails[0].flags).toEqual([]);

    backEnd.server('imap.test').failure = undefined;
    if (idle) watch('idle');
    await vi.waitFor(() => expect(backEnd.server('imap.test').folders[0].mails[0].flags).toEqual(['\\Seen']));
    await vi.waitFor(() => expect(mail.getState().syncError).toBeNull());
    expect(mail.getState().accountAlerts).toEqual([]);
  });
});

it('watches an account added while it runs from its first fetch, and stops watching a removed one', async () => {
  const server = { host: 'imap.test', port: 993, security: 'tls' as const, username: '' };
  const acc = account('acc-1', { email: 'yo@example.test', servers: { imap: server, smtp: server } });
  const store = new MemoryMailboxStore({ ...emptyMailbox() });
  const transport = new ImapTransport({ store });
  const stop = transport.watch(() => undefined);
  await transport.fetch();
  expect(calls.filter((c) => c.cmd === 'mail_watch_start')).toHaveLength(0);
  await store.save({ ...emptyMailbox(), accounts: [acc] });
  await transport.fetch();
  expect(calls.filter((c) => c.cmd === 'mail_watch_start').map((c) => c.args.accountId)).toEqual(['acc-1']);
  await transport.fetch();
  expect(calls.filter((c) => c.cmd === 'mail_watch_start')).toHaveLength(1);
  // Another server: watched anew.
  await store.save({
    ...(store.stored ?? emptyMailbox()),
    accounts: [{ ...acc, servers: { imap: { ...server, port: 143, security: 'starttls' as const }, smtp: server } }],
  });
  await transport.fetch();
  expect(calls.filter((c) => c.cmd === 'mail_watch_start')).toHaveLength(2);
  await store.save({ ...emptyMailbox() });
  await transport.fetch();
  expect(calls.filter((c) => c.cmd === 'mail_watch_stop')).toHaveLength(2);
  stop();
});

describe("a new account's first fetch", () => {
  // Saves that hold letters wait for the gate, and fail while `failure` is set.
  class GatedStore extends MemoryMailboxStore {
    gate: Promise<void> = Promise.resolve();
    failure: string | null = null;
    override async save(mailbox: Mailbox) {
      if (mailbox.messages.length) {
        await this.gate;
        if (this.failure) throw new Error(this.failure);
      }
      return super.save(mailbox);
    }
  }
  const server = { host: 'imap.test', port: 993, security: 'tls' as const, username: '' };
  const acc = account('acc-1', { email: 'yo@example.test', servers: { imap: server, smtp: server } });
  const shown = (mailbox: Mailbox | null) => (mailbox?.messages ?? []).map((m) => m.subject).sort();
  const mailCalls = () => calls.filter((c) => /^mail_(imap|credential)_/.test(c.cmd)).map((c) => [c.cmd, c.args.only ?? null]);

  async function added(store: GatedStore) {
    calls = installScriptedShell((cmd, args) => (cmd === 'mail_credential_save' ? { ok: true, value: null } : backEnd.answer(cmd, args)));
    const { mail } = testEnv(store.stored!, { transport: new ImapTransport({ store, recoveryMs: 20 }), desktop: () => true });
    await mail.getState().init();
    expect((await mail.getState().addAccount(acc, 'clave')).ok).toBe(true);
    return mail;
  }

  it('asks for the inbox as the password is stored and draws it before its letters are saved, then lists the folders', async () => {
    const store = new GatedStore({ ...emptyMailbox() });
    let open!: () => void;
    store.gate = new Promise((resolve) => (open = resolve));
    const mail = await added(store);
    await vi.waitFor(() => expect(shown(mail.getState().mailbox)).toEqual(['Carta 1', 'Carta 2']));
    expect(shown(store.stored)).toEqual([]);
    expect(mailCalls()).toEqual([
      ['mail_credential_save', null],
      ['mail_imap_sync', ['INBOX']],
    ]);
    expect(calls.find((c) => c.cmd === 'mail_imap_sync')!.args.cursors).toEqual([]);
    open();
    await vi.waitFor(() => expect(shown(store.stored)).toEqual(['Carta 1', 'Carta 2']));
    await vi.waitFor(() =>
      expect(mailCalls()).toEqual([
        ['mail_credential_save', null],
        ['mail_imap_sync', ['INBOX']],
        ['mail_imap_folders', null],
        ['mail_imap_sync', ['Papelera']],
      ]),
    );
  });

  it('reports a save that fails as the account alert, and stores the letters once saving works again', async () => {
    const store = new GatedStore({ ...emptyMailbox() });
    store.failure = 'database or disk is full';
    const mail = await added(store);
    await vi.waitFor(() => expect(mail.getState().accountAlerts).toMatchObject([{ accountId: 'acc-1', when: 'fetch', detail: 'database or disk is full' }]));
    expect(shown(store.stored)).toEqual([]);
    store.failure = null;
    await vi.waitFor(() => expect(shown(store.stored)).toEqual(['Carta 1', 'Carta 2']));
    await vi.waitFor(() => expect(mail.getState().accountAlerts).toEqual([]));
    expect(shown(mail.getState().mailbox)).toEqual(['Carta 1', 'Carta 2']);
  });
});
