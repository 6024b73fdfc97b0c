// @vitest-environment jsdom
import { shellWindow } from '../bridge/globals';
import { installScriptedShell, removeScriptedShell, type ShellCall } from '../bridge/testing/scriptedShell';
import { emptyMailbox } from '../model/mailbox';
import { account, message } from '../model/testkit';
import type { Account, Mailbox, Message, PendingOp } from '../model/types';
import { createTransport } from './choice';
import { SyncCoordinator } from '../replica/coordinator';
import { followingPages, ImapTransport } from './imapTransport';
import { mailBridge } from './mailBridge';
import { MemoryMailboxStore, MemoryQueueStore } from '../replica/stores';
import { parsedMail, ScriptedMailBackEnd } from './testing/scriptedMailBackEnd';
import type { SyncProgress } from '../replica/transport';

const server = (host: string) => ({ host, port: 993, security: 'tls' as const, username: '' });
const imapAccount = (id: string, host: string): Account =>
  account(id, { email: `${id}@example.test`, servers: { imap: server(host), smtp: server(`smtp.${host}`) } });
const popAccount = (id: string, host: string): Account =>
  account(id, { provider: 'pop3', servers: { imap: server(host), smtp: server(`smtp.${host}`), pop3: server(host) } });

let backEnd: ScriptedMailBackEnd;
let calls: ShellCall[];

beforeEach(() => {
  backEnd = new ScriptedMailBackEnd();
  calls = installScriptedShell(backEnd.answer);
});
afterEach(removeScriptedShell);

const commands = (name: string) => calls.filter((c) => c.cmd === name);
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const mailboxOf = (accounts: Account[], messages: Message[] = []): Mailbox => ({ ...emptyMailbox(), accounts, messages });

function setUp(mailbox: Mailbox) {
  const store = new MemoryMailboxStore(mailbox);
  return { store, transport: new ImapTransport({ store, pollMs: 60_000 }) };
}

function seedInbox(host: string, subjects: string[], extra: string[] = []) {
  backEnd.server(host).folders = [
    {
      name: 'INBOX',
      uidValidity: 5,
      next: subjects.length + 1,
      mails: subjects.map((subject, i) => ({ uid: i + 1, flags: [], parsed: parsedMail({ subject, messageId: `<${host}-${i}@x>` }) })),
    },
    ...extra.map((name) => ({ name, uidValidity: 5, next: 1, mails: [] })),
  ];
}

describe('fetch', () => {
  it('still merges account B when A is refused, and keeps one alert for A', async () => {
    backEnd.server('a.test').failure = 'auth: el servidor rechazó la clave';
    seedInbox('b.test', ['Para B']);
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-a', 'a.test'), imapAccount('acc-b', 'b.test')]));
    const heard: number[] = [];
    transport.watchAlerts((alerts) => heard.push(alerts.length));
    const first = await transport.fetch();
    await transport.fetch();
    expect(first.messages.map((m) => [m.accountId, m.subject])).toEqual([['acc-b', 'Para B']]);
    expect(transport.alerts()).toEqual([expect.objectContaining({ accountId: 'acc-a', code: 'auth', when: 'fetch', detail: 'el servidor rechazó la clave' })]);
    expect(heard).toEqual([1, 1]);
    expect(store.stored?.messages).toHaveLength(1);
    backEnd.server('a.test').failure = undefined;
    seedInbox('a.test', []);
    await transport.fetch();
    expect(transport.alerts()).toEqual([]);
  });

  it('syncs a new account folder by folder, inbox first, never the "all mail" folder, and then by cursors', async () => {
    backEnd.server('g.test').folders = [
      { name: '[Gmail]/Enviados', uidValidity: 3, next: 2, mails: [{ uid: 1, flags: ['\\Seen'], parsed: parsedMail({ subject: 'Ida', messageId: '<s@x>' }) }] },
      { name: '[Gmail]/Todos', uidValidity: 3, next: 9, mails: [{ uid: 8, flags: [], parsed: parsedMail({ messageId: '<t@x>' }) }] },
      { name: '[Gmail]', uidValidity: 0, next: 1, mails: [], selectable: false },
      {
        name: 'INBOX',
        uidValidity: 3,
        next: 3,
        mails: [1, 2].map((uid) => ({ uid, flags: [], parsed: parsedMail({ subject: `N${uid}`, messageId: `<i${uid}@x>` }) })),
      },
      { name: 'Trabajo', uidValidity: 3, next: 1, mails: [] },
    ];
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-g', 'g.test')]));
    const progress: (SyncProgress | null)[] = [];
    transport.observe((p) => progress.push(p));
    const mailbox = await transport.fetch();
    const syncs = commands('mail_imap_sync');
    expect(syncs.map((c) => c.args.only)).toEqual([['INBOX'], ['[Gmail]/Enviados'], ['Trabajo']]);
    expect(syncs.every((c) => (c.args.skip as string[]).includes('[Gmail]/Todos'))).toBe(true);
    expect(syncs[0].args.cursors).toEqual([]);
    expect(syncs[1].args.cursors).toEqual([{ name: 'INBOX', uidValidity: 3, lastUid: 2 }]);
    expect(progress.filter(Boolean).map((p) => [p!.folder, p!.folderId, p!.done, p!.total, p!.messages])).toEqual([
      ['INBOX', 'inbox', 1, 3, 2],
      ['[Gmail]/Enviados', 'sent', 2, 3, 3],
      ['Trabajo', 'inbox', 3, 3, 3],
    ]);
    expect(progress.at(-1)).toBeNull();
    expect(store.saves).toBe(4);
    expect(mailbox.messages.map((m) => m.subject).sort()).toEqual(['Ida', 'N1', 'N2']);

    calls.length = 0;
    await transport.fetch();
    expect(commands('mail_imap_sync').map((c) => c.args.only)).toEqual([[]]);
    const cursors = commands('mail_imap_sync')[0].args.cursors as { name: string }[];
    expect([...cursors].sort((a, b) => a.name.localeCompare(b.name))).toEqual([
      { name: '[Gmail]/Enviados', uidValidity: 3, lastUid: 1 },
      { name: 'INBOX', uidValidity: 3, lastUid: 2 },
    ]);
  });

  it("takes a new account's inbox asked ahead once, for the same servers only, and its failure as its own", async () => {
    seedInbox('a.test', ['Primera', 'Segunda'], ['Sent']);
    const acc = imapAccount('acc-a', 'a.test');
    const { transport, store } = setUp(mailboxOf([acc]));
    transport.inboxAheadOf(acc);
    expect(commands('mail_imap_sync').map((c) => [c.args.only, c.args.cursors])).toEqual([[['INBOX'], []]]);
    const mailbox = await transport.fetch();
    expect(mailbox.messages.map((m) => m.subject).sort()).toEqual(['Primera', 'Segunda']);
    expect(calls.map((c) => c.cmd).filter((c) => c.startsWith('mail_imap_'))).toEqual(['mail_imap_sync', 'mail_imap_folders', 'mail_imap_sync']);
    expect(commands('mail_imap_sync')[1].args.only).toEqual(['Sent']);

    // Asked for other servers than the account now names: asked again.
    seedInbox('b.test', ['Tercera']);
    const moved = imapAccount('acc-b', 'b.test');
    await store.save(mailboxOf([moved]));
    calls.length = 0;
    transport.inboxAheadOf(imapAccount('acc-b', 'otro.test'));
    expect((await transport.fetch()).messages.map((m) => m.subject)).toEqual(['Tercera']);
    expect(commands('mail_imap_sync').map((c) => c.args.server)).toEqual([
      expect.objectContaining({ host: 'otro.test' }),
      expect.objectContaining({ host: 'b.test' }),
    ]);

    // An answer that failed is the fetch's failure: not asked twice.
    seedInbox('c.test', ['Cuarta']);
    const refused = imapAccount('acc-c', 'c.test');
    await store.save(mailboxOf([refused]));
    backEnd.server('c.test').failure = 'auth: clave rechazada';
    transport.inboxAheadOf(refused);
    backEnd.server('c.test').failure = undefined;
    calls.length = 0;
    await transport.fetch();
    expect(transport.alerts()).toMatchObject([{ accountId: 'acc-c', code: 'auth', detail: 'clave rechazada' }]);
    expect(commands('mail_imap_sync')).toHaveLength(0);
    expect(store.stored?.messages).toEqual([]);
  });

  it('keeps the folders a first run merged before a later folder failed', async () => {
    seedInbox('f.test', ['Uno', 'Dos'], ['Otra']);
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-f', 'f.test')]));
    let n = 0;
    calls = installScriptedShell((cmd, args) => {
      if (cmd === 'mail_imap_sync' && ++n === 2) return { ok: false, error: 'timeout: el servidor no contestó' };
      return backEnd.answer(cmd, args);
    });
    const mailbox = await transport.fetch();
    expect(mailbox.messages.map((m) => m.subject).sort()).toEqual(['Dos', 'Uno']);
    expect(store.stored?.messages).toHaveLength(2);
    // The server that stopped answering is named in the account's alert.
    expect(transport.alerts()).toMatchObject([{ accountId: 'acc-f', code: 'timeout', when: 'fetch', detail: 'el servidor no contestó' }]);
  });

  it('asks a POP3 server only for what it does not hold', async () => {
    backEnd.server('pop.test').pop3 = [
      { uid: 41, parsed: parsedMail({ subject: 'Uno' }) },
      { uid: 42, parsed: parsedMail({ subject: 'Dos' }) },
    ];
    const { transport } = setUp(mailboxOf([popAccount('acc-p', 'pop.test')]));
    await transport.fetch();
    const again = await transport.fetch();
    expect(commands('mail_pop3_sync').map((c) => c.args.known)).toEqual([[], [41, 42]]);
    expect(again.messages).toHaveLength(2);
    const first = again.messages.find((m) => m.subject === 'Uno')!;
    await transport.push([{ kind: 'drop', id: first.id }]);
    expect(commands('mail_pop3_forget').map((c) => c.args.uids)).toEqual([[41]]);
    expect(backEnd.server('pop.test').pop3?.map((m) => m.uid)).toEqual([42]);
    await expect(
      transport.push([
        { kind: 'drop', id: again.messages.find((m) => m.subject === 'Dos')!.id },
        { kind: 'meta', fields: {} },
      ]),
    ).resolves.toBeUndefined();
    expect(commands('mail_pop3_forget').map((c) => c.args.uids)).toEqual([[41], [42]]);
    const gone = (await transport.fetch()).messages;
    expect(gone).toHaveLength(0);
  });
});

describe('watch', () => {
  const arrived = (accountId: string) => shellWindow()!.__pelmoraDispatch!({ event: 'mail://watch', payload: { accountId, state: 'arrived' } });
  const tick = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

  it('follows arrivals during a fetch with exactly one more sync, never two at once', async () => {
    seedInbox('w.test', ['Primero']);
    const { transport } = setUp(mailboxOf([imapAccount('acc-w', 'w.test')]));
    await transport.fetch();
    calls.length = 0;
    const received: Mailbox[] = [];
    const stop = transport.watch((m) => received.push(m));
    await tick();
    expect(commands('mail_watch_start').map((c) => c.args.accountId)).toEqual(['acc-w']);

    const release = backEnd.hold('mail_imap_sync');
    arrived('acc-w');
    await tick();
    backEnd.server('w.test').folders[0].mails.push({ uid: 2, flags: [], parsed: parsedMail({ subject: 'Segundo' }) });
    arrived('acc-w');
    arrived('acc-w');
    arrived('other');
    await tick(20);
    expect(commands('mail_imap_sync')).toHaveLength(1);
    release();
    await vi.waitFor(() => expect(received).toHaveLength(2));
    await tick(50);
    expect(commands('mail_imap_sync')).toHaveLength(2);
    expect(backEnd.maxInFlight).toBe(1);
    expect(received[1].messages.map((m) => m.subject)).toContain('Segundo');
    stop();
    await tick(10);
    expect(commands('mail_watch_stop').map((c) => c.args.accountId)).toEqual(['acc-w']);
  });

  it('polls while the window holds an account to fetch, and reads nothing while it holds none', async () => {
    vi.useFakeTimers();
    let stop = () => undefined as void;
    try {
      seedInbox('w.test', ['Primero']);
      const withAccount = mailboxOf([imapAccount('acc-w', 'w.test')]);
      const store = new MemoryMailboxStore(withAccount);
      const transport = new ImapTransport({ store, pollMs: 60_000 });
      const load = vi.spyOn(store, 'load');
      let current: Mailbox | null = mailboxOf([]);
      stop = transport.watch(
        () => undefined,
        undefined,
        () => current,
      );
      await vi.advanceTimersByTimeAsync(0);
      const atStart = load.mock.calls.length;
      await vi.advanceTimersByTimeAsync(180_000);
      expect(load.mock.calls.length).toBe(atStart);
      expect(commands('mail_imap_sync')).toHaveLength(0);
      current = withAccount;
      await vi.advanceTimersByTimeAsync(120_000);
      expect(commands('mail_imap_sync')).toHaveLength(2);
    } finally {
      stop();
      vi.useRealTimers();
    }
  });

  it("hands a new account's inbox to the window before its saves, while its other folders are still fetched; nothing early after", async () => {
    seedInbox('n.test', ['Uno', 'Dos'], ['Sent']);
    backEnd.server('n.test').folders[1].mails = [{ uid: 1, flags: ['\\Seen'], parsed: parsedMail({ subject: 'Ida', messageId: '<ida@x>' }) }];
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-n', 'n.test')]));
    const received: Mailbox[] = [];
    const storedWhenHanded: number[] = [];
    let release: (() => void) | null = null;
    const stop = transport.watch((m) => {
      received.push(m);
      storedWhenHanded.push(store.stored?.messages.length ?? 0);
      // the next folder's sync waits until the test has looked
      if (received.length === 1) release = backEnd.hold('mail_imap_sync');
    });
    await tick();
    let ended = false;
    const fetching = transport.fetch().then((m) => ((ended = true), m));
    await vi.waitFor(() => expect(received).toHaveLength(1));
    expect(storedWhenHanded).toEqual([0]);
    expect(received[0].messages.map((m) => m.subject).sort()).toEqual(['Dos', 'Uno']);
    // The saves follow while the next folder is asked.
    await vi.waitFor(() => expect(store.stored?.messages.map((m) => m.subject).sort()).toEqual(['Dos', 'Uno']));
    expect(commands('mail_imap_sync').map((c) => c.args.only)).toEqual([['INBOX'], ['Sent']]);
    expect(ended).toBe(false);
    release!();
    expect((await fetching).messages.map((m) => m.subject).sort()).toEqual(['Dos', 'Ida', 'Uno']);

    // By cursors, or with nobody watching, a fetch hands on nothing before it ends.
    await transport.fetch();
    expect(received).toHaveLength(1);
    stop();
    seedInbox('m.test', ['Tres'], ['Sent']);
    await store.save(mailboxOf([imapAccount('acc-m', 'm.test')]));
    expect((await transport.fetch()).messages.map((m) => m.subject)).toEqual(['Tres']);
    expect(received).toHaveLength(1);
  });

  it('waits for the window guard held by another fetch, then syncs once more', async () => {
    seedInbox('w.test', ['Primero']);
    const { transport } = setUp(mailboxOf([imapAccount('acc-w', 'w.test')]));
    let held = false;
    const guard = async (run: () => Promise<void>) => {
      if (held) return false;
      held = true;
      try {
        await run();
      } finally {
        held = false;
      }
      return true;
    };
    const received: Mailbox[] = [];
    const stop = transport.watch((m) => received.push(m), guard);
    await tick();
    const release = backEnd.hold('mail_imap_sync');
    const running = guard(async () => void (await transport.fetch()));
    await tick();
    arrived('acc-w');
    release();
    await running;
    // The first fetch hands its inbox on early; the one that follows it, when it ends.
    await vi.waitFor(() => expect(received).toHaveLength(2));
    expect(commands('mail_imap_sync')).toHaveLength(2);
    expect(received.map((m) => m.messages.map((x) => x.subject))).toEqual([['Primero'], ['Primero']]);
    stop();
  });
});

describe('push', () => {
  const inInbox = (id: string, uid: number, over: Partial<Message> = {}) =>
    message(id, { accountId: 'acc-1', remoteMessageId: `${id}@x`, remote: { folder: 'INBOX', uid, uidValidity: 5 }, ...over });
  function serverWith(host: string) {
    backEnd.server(host).folders = [
      { name: 'INBOX', uidValidity: 5, next: 10, mails: [1, 2, 3].map((uid) => ({ uid, flags: [], parsed: parsedMail() })) },
      { name: 'Sent', uidValidity: 5, next: 20, mails: [] },
      { name: 'Trash', uidValidity: 5, next: 30, mails: [] },
    ];
  }

  it('marks, moves and deletes on the server, and keeps the copies it knows when the put lacks them', async () => {
    serverWith('m.test');
    const acc = imapAccount('acc-1', 'm.test');
    const { transport, store } = setUp(mailboxOf([acc], [inInbox('a', 1), inInbox('b', 2), inInbox('c', 3)]));
    await transport.fetch();
    const stored = store.stored!.messages;
    const read: Message = { ...stored.find((m) => m.id === 'a')!, unread: false, starred: true };
    delete read.remote;
    const trashed: Message = { ...stored.find((m) => m.id === 'b')!, folder: 'trash' };
    await transport.push([
      { kind: 'put', message: read },
      { kind: 'put', message: trashed },
      { kind: 'drop', id: 'c' },
    ]);
    const inbox = backEnd.server('m.test').folders[0];
    expect(inbox.mails.map((m) => [m.uid, m.flags])).toEqual([[1, ['\\Seen', '\\Flagged']]]);
    expect(backEnd.server('m.test').folders[2].mails.map((m) => m.uid)).toEqual([30]);
    expect(commands('mail_imap_move')[0].args).toMatchObject({ from: 'INBOX', to: 'Trash', uids: [2] });
    expect(commands('mail_imap_remove')[0].args).toMatchObject({ folder: 'INBOX', uids: [3] });
    const after = store.stored!.messages;
    expect(after.find((m) => m.id === 'a')?.remote).toEqual({ folder: 'INBOX', uid: 1, uidValidity: 5 });
    expect(after.find((m) => m.id === 'b')?.remote).toEqual({ folder: 'Trash', uid: 30, uidValidity: 0 });
    expect(after.some((m) => m.id === 'c')).toBe(false);
    expect(transport.stats().lastPush).toEqual({ added: 0, changed: 2, removed: 1 });
  });

  it('archives in place on Gmail and moves nothing for a folder the server lacks', async () => {
    serverWith('m.test');
    backEnd.server('m.test').gmail = true;
    backEnd.server('m.test').folders.push({ name: '[Gmail]/Todos', uidValidity: 5, next: 1, mails: [] });
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-1', 'm.test')], [inInbox('a', 1), inInbox('b', 2)]));
    transport.rememberFolders(
      'acc-1',
      backEnd.server('m.test').folders.map((f) => f.name),
    );
    const [a, b] = store.stored!.messages;
    await transport.push([
      { kind: 'put', message: { ...a, folder: 'archive', boardLane: 'archived' } },
      { kind: 'put', message: { ...b, folder: 'snoozed', snoozedUntil: '2030-01-01T00:00:00.000Z', unread: false } },
    ]);
    expect(store.stored!.messages[0].remote).toEqual({ folder: '[Gmail]/Todos', uid: 0, uidValidity: 0, inbox: false });
    expect(commands('mail_imap_archive')[0].args).toMatchObject({ folder: 'INBOX', uids: [1] });
    expect(commands('mail_imap_move')).toHaveLength(0);
    expect(commands('mail_imap_store').map((c) => c.args)).toEqual([expect.objectContaining({ folder: 'INBOX', uids: [2], flags: ['\\Seen'], add: true })]);
    expect(store.stored!.messages[1].remote).toEqual(b.remote);
  });

  it('records what a failed push already did, so a retry does not append twice', async () => {
    serverWith('m.test');
    const acc = imapAccount('acc-1', 'm.test');
    const placeholder = message('d-1', { accountId: 'acc-1', folder: 'drafts', remote: { folder: 'Drafts', uid: 0, uidValidity: 0 } });
    const { transport, store } = setUp(mailboxOf([acc], [placeholder]));
    transport.rememberFolders('acc-1', ['INBOX', 'Sent', 'Trash']);
    const sent = message('out-1', { accountId: 'acc-1', folder: 'sent', unread: false, subject: 'Enviado' });
    const coordinator = new SyncCoordinator(transport, new MemoryQueueStore());
    await coordinator.loadLocal();
    // The append goes through, then the drop of a copy the server never named fails.
    const current = { ...mailboxOf([acc]), messages: [sent] };
    const why = 'imap: el mensaje todavía no tiene UID en el servidor';
    await expect(coordinator.persist(current)).rejects.toThrow(why);
    expect(store.stored!.messages.find((m) => m.id === 'out-1')?.remote).toEqual({ folder: 'Sent', uid: 20, uidValidity: 0 });
    expect(store.stored!.messages.some((m) => m.id === 'd-1')).toBe(true);
    await expect(coordinator.persist(current)).rejects.toThrow(why);
    expect(commands('mail_imap_append_message')).toHaveLength(1);
    expect(commands('mail_imap_append_message')[0].args).toMatchObject({ folder: 'Sent', flags: ['\\Seen'] });
    expect(backEnd.server('m.test').folders[1].mails).toHaveLength(1);
  });

  it.each([
    ['sent', 'Sent', ['\\Seen']],
    ['drafts', 'Drafts', ['\\Seen', '\\Draft']],
  ] as const)('appends a new %s letter with the flags other clients read it by', async (folder, server, flags) => {
    serverWith('m.test');
    backEnd.server('m.test').folders.push({ name: 'Drafts', uidValidity: 5, next: 40, mails: [] });
    const acc = imapAccount('acc-1', 'm.test');
    const { transport } = setUp(mailboxOf([acc]));
    transport.rememberFolders('acc-1', ['INBOX', 'Sent', 'Trash', 'Drafts']);
    const coordinator = new SyncCoordinator(transport, new MemoryQueueStore());
    await coordinator.loadLocal();
    await coordinator.persist({ ...mailboxOf([acc]), messages: [message('new-1', { accountId: 'acc-1', folder, unread: false, subject: 'Nueva' })] });
    expect(commands('mail_imap_append_message').map((c) => c.args)).toEqual([expect.objectContaining({ folder: server, flags })]);
  });

  it('keeps a drop whose copies have no UID yet in the queue, with its text', async () => {
    serverWith('m.test');
    const draft = message('d-1', { accountId: 'acc-1', folder: 'drafts', remote: { folder: 'Drafts', uid: 0, uidValidity: 0 } });
    const { transport } = setUp(mailboxOf([imapAccount('acc-1', 'm.test')], [draft]));
    const queue = new MemoryQueueStore();
    const coordinator = new SyncCoordinator(transport, queue);
    const base = await coordinator.loadLocal();
    await expect(coordinator.persist({ ...base, messages: [] })).rejects.toThrow('imap: el mensaje todavía no tiene UID en el servidor');
    expect(queue.ops).toEqual([{ kind: 'drop', id: 'd-1' }]);
    expect(commands('mail_imap_remove')).toHaveLength(0);
  });

  it('leaves the mail of an account the same push removes on its server, and goes on pushing', async () => {
    serverWith('m.test');
    serverWith('n.test');
    const keep = imapAccount('acc-1', 'm.test');
    const gone = imapAccount('acc-2', 'n.test');
    const theirs = message('t-1', { accountId: 'acc-2', remote: { folder: 'INBOX', uid: 1, uidValidity: 5 } });
    const mine = inInbox('m-1', 2);
    const { transport, store } = setUp(mailboxOf([keep, gone], [theirs, mine]));
    const ops: PendingOp[] = [
      { kind: 'put', message: { ...mine, unread: false } },
      { kind: 'drop', id: 't-1' },
      { kind: 'meta', fields: { accounts: [keep] } },
    ];
    await transport.push(ops);
    expect(commands('mail_imap_remove')).toHaveLength(0);
    expect(backEnd.server('n.test').folders[0].mails).toHaveLength(3);
    expect(store.stored!.accounts.map((a) => a.id)).toEqual(['acc-1']);
    expect(store.stored!.messages.map((m) => m.id)).toEqual(['m-1']);
    expect(commands('mail_imap_store')[0].args).toMatchObject({ folder: 'INBOX', uids: [2], flags: ['\\Seen'], add: true });
  });

  it('runs a push after the fetch it overlaps, and the fetch does not undo it', async () => {
    serverWith('m.test');
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-1', 'm.test')], [inInbox('a', 1)]));
    const release = backEnd.hold('mail_imap_sync');
    const fetching = transport.fetch();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const pushing = transport.push([{ kind: 'put', message: { ...store.stored!.messages[0], unread: false } }]);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(commands('mail_imap_store')).toHaveLength(0);
    release();
    await Promise.all([fetching, pushing]);
    expect(calls.map((c) => c.cmd).filter((c) => c !== 'mail_imap_folders')).toEqual(['mail_imap_sync', 'mail_imap_store']);
    expect(store.stored!.messages.find((m) => m.id === 'a')?.unread).toBe(false);
  });

  it('writes local-only changes to this computer without a server call', async () => {
    const kept = inInbox('a', 1);
    const { transport, store } = setUp(mailboxOf([imapAccount('acc-1', 'm.test')], [kept]));
    const edited: Message = { ...kept, body: ['Nuevo texto'] };
    delete edited.remote;
    await transport.applyLocal([{ kind: 'put', message: edited, local: true }]);
    expect(calls).toHaveLength(0);
    expect(store.stored!.messages[0]).toMatchObject({ body: ['Nuevo texto'], remote: kept.remote });
  });
});

describe('older', () => {
  it('asks below the lowest UID held in that folder and merges the answer', async () => {
    backEnd.server('o.test').folders = [
      {
        name: 'INBOX',
        uidValidity: 5,
        next: 40,
        mails: [10, 20, 30].map((uid) => ({ uid, flags: [], parsed: parsedMail({ subject: `U${uid}`, messageId: `<u${uid}@x>` }) })),
      },
    ];
    const held = message('h', { accountId: 'acc-o', remoteMessageId: 'u30@x', remote: { folder: 'INBOX', uid: 30, uidValidity: 5 } });
    const mailbox = mailboxOf([imapAccount('acc-o', 'o.test')], [held]);
    const { transport, store } = setUp(mailbox);
    expect(await transport.older(mailbox, 'acc-o', 'inbox')).toBeNull();
    transport.rememberFolders('acc-o', ['INBOX']);
    const out = await transport.older(mailbox, 'acc-o', 'inbox');
    expect(commands('mail_imap_older')[0].args).toMatchObject({ folder: 'INBOX', before: 30, limit: 100 });
    expect(out?.messages.map((m) => m.subject).sort()).toEqual(['Subject h', 'U10', 'U20']);
    expect(store.stored?.messages).toHaveLength(3);
    expect(await transport.older(mailbox, 'acc-o', 'snoozed')).toBeNull();
  });

  describe('the pages below, asked while the last one is merged and saved', () => {
    // LETTERS letters on the server, UIDs 1..LETTERS; the mailbox holds the newest.
    const paging = (letters: number, withheld: number[] = []) => {
      seedInbox(
        'o.test',
        Array.from({ length: letters }, (_, i) => `L${i + 1}`),
      );
      backEnd.server('o.test').folders[0].withheld = withheld;
      const newest = message('n', {
        accountId: 'acc-o',
        remoteMessageId: `o.test-${letters - 1}@x`,
        remote: { folder: 'INBOX', uid: letters, uidValidity: 5 },
      });
      return mailboxOf([imapAccount('acc-o', 'o.test')], [newest]);
    };
    const asked = () => commands('mail_imap_older').map((c) => (c.args as { before: number }).before);

    type Step = 'press' | 'fetch' | 'push' | 'fail the next ask' | 'wait past the ahead time';
    const press: Step = 'press';
    const presses = (n: number): Step[] => Array.from({ length: n }, () => press);

    it.each<{ name: string; letters: number; withheld?: number[]; depth?: number; steps: Step[]; asked: number[]; held: number }>([
      {
        name: 'taken by the presses, two pages kept asked, nothing below the oldest',
        letters: 450,
        steps: presses(5),
        asked: [450, 350, 250, 150, 50],
        held: 450,
      },
      { name: 'one page kept asked', letters: 450, depth: 1, steps: presses(5), asked: [450, 350, 250, 150, 50], held: 450 },
      { name: 'the last page: its press asks nothing below, the next finds nothing', letters: 150, steps: presses(3), asked: [150, 50, 1], held: 150 },
      {
        name: 'let go after a fetch',
        letters: 450,
        steps: [press, 'fetch', ...presses(4)],
        asked: [450, 350, 250, 350, 250, 150, 50],
        held: 450,
      },
      {
        name: 'let go after a push',
        letters: 450,
        steps: [press, press, 'push', ...presses(3)],
        asked: [450, 350, 250, 150, 250, 150, 50],
        held: 450,
      },
      {
        // The second press's ask for 150 fails (it never reaches the shell); the third takes 250
        // and asks 50; the fourth asks 150 itself and takes 50 after.
        name: 'a page ahead that failed is asked again by its press; the one below it is still taken',
        letters: 450,
        steps: [press, 'fail the next ask', press, ...presses(3)],
        asked: [450, 350, 250, 50, 150],
        held: 450,
      },
      {
        name: 'let go once too old',
        letters: 450,
        steps: [press, 'wait past the ahead time', ...presses(4)],
        asked: [450, 350, 250, 350, 250, 150, 50],
        held: 450,
      },
      {
        // The server leaves UID 250 out: the second page ends at 251, not where the UIDs said, so
        // the pages asked below 250 and 150 are let go and the third press asks below 251.
        name: 'a page that ends elsewhere than its UIDs said is not taken',
        letters: 450,
        withheld: [250],
        steps: presses(5),
        asked: [450, 350, 250, 150, 251, 151, 51],
        held: 449,
      },
    ])('$name', async ({ letters, withheld, depth, steps, asked: want, held }) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
      try {
        const mailbox = paging(letters, withheld);
        let failNext = false;
        const bridge = {
          ...mailBridge,
          older: (...args: Parameters<NonNullable<typeof mailBridge.older>>) => {
            if (!failNext) return mailBridge.older!(...args);
            failNext = false;
            return Promise.reject(new Error('network: se cortó'));
          },
        };
        const store = new MemoryMailboxStore(mailbox);
        const transport = new ImapTransport({ store, pollMs: 60_000, bridge, olderDepth: depth });
        transport.rememberFolders('acc-o', ['INBOX']);
        let shown = mailbox;
        for (const step of steps) {
          if (step === 'press') shown = (await transport.older(shown, 'acc-o', 'inbox')) ?? shown;
          else if (step === 'fetch') await transport.fetch();
          else if (step === 'push') await transport.push([{ kind: 'put', message: { ...shown.messages[0], unread: false } }]);
          else if (step === 'fail the next ask') failNext = true;
          else vi.advanceTimersByTime(10_001);
        }
        expect(asked()).toEqual(want);
        // Every letter once, in the store as on the desk.
        const ids = store.stored!.messages.map((m) => m.remote?.uid);
        expect(new Set(ids).size).toBe(ids.length);
        expect(ids).toHaveLength(held);
        expect(shown.messages.map((m) => m.id).sort()).toEqual(store.stored!.messages.map((m) => m.id).sort());
      } finally {
        vi.useRealTimers();
      }
    });
  });

  it.each([
    { name: 'two pages below', uids: range(1, 450), before: 450, depth: 2, want: [350, 250] },
    { name: 'the page asked is the last', uids: range(1, 150), before: 51, depth: 2, want: [] },
    { name: 'the one below is the last', uids: range(1, 150), before: 150, depth: 2, want: [50] },
    { name: 'from the top (nothing held)', uids: range(1, 250), before: 0, depth: 3, want: [151, 51] },
    { name: 'exactly one page left below', uids: range(1, 200), before: 201, depth: 2, want: [101] },
    { name: 'unsorted, with gaps', uids: [900, 5, ...range(100, 298).filter((u) => u % 2 === 0), 7], before: 900, depth: 2, want: [100] },
    { name: 'sorted, with gaps', uids: [5, 7, ...range(100, 298).filter((u) => u % 2 === 0), 900], before: 900, depth: 2, want: [100] },
    { name: 'before between two UIDs', uids: range(1, 600).filter((u) => u % 3 === 0), before: 500, depth: 3, want: [201] },
    { name: 'before above every UID', uids: range(1, 350), before: 1000, depth: 2, want: [251, 151] },
    { name: 'before below every UID', uids: range(10, 350), before: 5, depth: 2, want: [] },
    { name: 'an empty folder', uids: [], before: 0, depth: 2, want: [] },
  ])('followingPages: $name', ({ uids, before, depth, want }) => {
    expect(followingPages(uids, before, depth)).toEqual(want);
    // as worked out by sorting the UIDs below
    const below = uids.filter((u) => before === 0 || u < before).sort((a, b) => a - b);
    const sorted: number[] = [];
    for (let end = below.length - 100; sorted.length < depth && end > 0; end -= 100) sorted.push(below[end]);
    expect(want).toEqual(sorted);
  });
});

describe('send', () => {
  it('refuses a message whose attachment bytes are nowhere, naming the file, without sending', async () => {
    const acc = imapAccount('acc-1', 'm.test');
    const { transport } = setUp(mailboxOf([acc]));
    const letter = message('o-1', {
      accountId: 'acc-1',
      folder: 'outbox',
      attachments: [
        { id: 'x-1', name: 'plano.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' },
        { id: 'x-2', name: 'nota.txt', mime: 'text/plain', size: 3, kind: 'doc', file: 'data:text/plain;base64,SG9s' },
      ],
    });
    expect(await transport.send(letter, acc)).toEqual({ ok: false, code: 'attachments', detail: 'plano.pdf' });
    expect(commands('mail_send')).toHaveLength(0);
    backEnd.cache.set('x-1', 'QUJD');
    expect(await transport.send(letter, acc)).toEqual({ ok: true, detail: 'SMTP · 250 listo' });
    const sent = commands('mail_send')[0].args;
    expect(sent.server).toEqual({ host: 'smtp.m.test', port: 993, security: 'tls' });
    expect((sent.message as { attachments: { name: string; dataBase64: string }[] }).attachments.map((a) => a.dataBase64)).toEqual(['QUJD', 'SG9s']);
  });

  it('raises a send alert for a refused sign-in', async () => {
    const acc = imapAccount('acc-1', 'm.test');
    const { transport } = setUp(mailboxOf([acc]));
    backEnd.server('smtp.m.test').failure = 'oauth: el permiso venció';
    expect(await transport.send(message('o-1', { accountId: 'acc-1' }), acc)).toEqual({ ok: false, code: 'oauth', detail: 'el permiso venció' });
    expect(transport.alerts()).toEqual([expect.objectContaining({ accountId: 'acc-1', code: 'oauth', when: 'send' })]);
  });
});

it('a real start in the shell reads the servers through the IMAP transport', () => {
  expect(createTransport({ kind: 'imap' })).toBeInstanceOf(ImapTransport);
  expect(createTransport({ kind: 'seed' })).not.toBeInstanceOf(ImapTransport);
});
