// @vitest-environment jsdom
// A POP3 mailbox bigger than one batch fills in back-to-back fetches while the window watches.
import { installScriptedShell, removeScriptedShell, type ShellCall } from '../bridge/testing/scriptedShell';
import { emptyMailbox } from '../model/mailbox';
import { account } from '../model/testkit';
import type { Account, Mailbox } from '../model/types';
import { ImapTransport } from './imapTransport';
import { MemoryMailboxStore } from '../replica/stores';
import { parsedMail, ScriptedMailBackEnd } from './testing/scriptedMailBackEnd';
import type { SyncProgress } from '../replica/transport';

const server = (host: string) => ({ host, port: 993, security: 'tls' as const, username: '' });
const popAccount = (id: string, host: string): Account =>
  account(id, { provider: 'pop3', servers: { imap: server(host), smtp: server(`smtp.${host}`), pop3: server(host) } });
const imapAccount = (id: string, host: string): Account =>
  account(id, { email: `${id}@example.test`, servers: { imap: server(host), smtp: server(`smtp.${host}`) } });

let backEnd: ScriptedMailBackEnd;
let calls: ShellCall[];
// Runs before each POP3 answer, with the number of the call (1 is the first).
let beforePop3: (n: number) => void;

beforeEach(() => {
  backEnd = new ScriptedMailBackEnd();
  beforePop3 = () => undefined;
  let pop3Calls = 0;
  calls = installScriptedShell((cmd, args) => {
    if (cmd === 'mail_pop3_sync') beforePop3(++pop3Calls);
    return backEnd.answer(cmd, args);
  });
  backEnd.server('pop.test').pop3 = Array.from({ length: 150 }, (_, i) => ({
    uid: 1000 + i,
    parsed: parsedMail({ subject: `Carta ${i}`, messageId: `<c${i}@pop.test>` }),
  }));
  backEnd.server('imap.test').folders = [
    { name: 'INBOX', uidValidity: 5, next: 2, mails: [{ uid: 1, flags: [], parsed: parsedMail({ subject: 'Por IMAP' }) }] },
  ];
});
afterEach(removeScriptedShell);

const commands = (name: string) => calls.filter((c) => c.cmd === name);

/** The window as the store keeps it: one guard for every fetch, the fetched mailbox adopted. */
function windowOver(accounts: Account[]) {
  const store = new MemoryMailboxStore({ ...emptyMailbox(), accounts });
  const transport = new ImapTransport({ store, pollMs: 3_600_000 });
  const window = { mailbox: { ...emptyMailbox(), accounts } as Mailbox, busy: false };
  const guard = async (run: () => Promise<void>) => {
    if (window.busy) return false;
    window.busy = true;
    try {
      await run();
    } finally {
      window.busy = false;
    }
    return true;
  };
  const progress: (SyncProgress | null)[] = [];
  transport.observe((p) => progress.push(p));
  const stop = transport.watch(
    (fetched) => (window.mailbox = { ...fetched, accounts: window.mailbox.accounts }),
    guard,
    () => window.mailbox,
  );
  const firstFetch = () => guard(async () => void (window.mailbox = await transport.fetch()));
  return { store, transport, window, progress, stop, firstFetch };
}

const settle = () => vi.waitFor(() => expect(backEnd.inFlight).toBe(0)).then(() => new Promise((r) => setTimeout(r, 60)));

describe('a POP3 mailbox bigger than one batch', () => {
  it('fills in back-to-back fetches of that account only, each message once, with the band counting', async () => {
    const { store, progress, stop, firstFetch } = windowOver([popAccount('pop', 'pop.test'), imapAccount('imap', 'imap.test')]);
    await firstFetch();
    await vi.waitFor(() => expect(commands('mail_pop3_sync')).toHaveLength(3));
    await settle();
    expect(commands('mail_pop3_sync').map((c) => (c.args.known as number[]).length)).toEqual([0, 60, 120]);
    expect(commands('mail_imap_sync')).toHaveLength(1);
    const subjects = store.stored!.messages.filter((m) => m.accountId === 'pop').map((m) => m.subject);
    expect(subjects).toHaveLength(150);
    expect(new Set(subjects).size).toBe(150);
    const counted = progress.filter((p) => p?.accountId === 'pop' && p.total > 0).map((p) => `${p!.done}/${p!.total}`);
    expect(counted).toEqual(['60/150', '60/150', '120/150', '120/150', '150/150']);
    expect(progress.at(-1)).toBeNull();
    // No null between the batches: the band stays up until the mailbox is full.
    const firstBatch = progress.findIndex((p) => p?.done === 60);
    const full = progress.findIndex((p) => p?.done === 150);
    expect(progress.slice(firstBatch, full)).not.toContain(null);
    stop();
  });

  it.each([
    {
      name: 'an error stops it, with the alert',
      during: () => void (backEnd.server('pop.test').failure = 'auth: el servidor rechazó la clave'),
      alerts: ['pop'],
    },
    {
      name: 'removing the account stops it',
      during: (w: ReturnType<typeof windowOver>) =>
        void (w.window.mailbox = { ...w.window.mailbox, accounts: w.window.mailbox.accounts.filter((a) => a.id !== 'pop') }),
      alerts: [],
    },
    { name: 'the window going down stops it', during: (w: ReturnType<typeof windowOver>) => w.stop(), alerts: [] },
  ])('$name', async ({ during, alerts }) => {
    const w = windowOver([popAccount('pop', 'pop.test')]);
    beforePop3 = (n) => {
      if (n === 2) during(w);
    };
    await w.firstFetch();
    await vi.waitFor(() => expect(commands('mail_pop3_sync')).toHaveLength(2));
    await settle();
    await new Promise((r) => setTimeout(r, 100));
    expect(commands('mail_pop3_sync')).toHaveLength(2);
    expect(w.transport.alerts().map((a) => a.accountId)).toEqual(alerts);
    expect(w.progress.at(-1)).toBeNull();
    w.stop();
  });

  it('waits the normal interval once nothing remains', async () => {
    backEnd.server('pop.test').pop3 = backEnd.server('pop.test').pop3!.slice(0, 40);
    const { stop, firstFetch, progress } = windowOver([popAccount('pop', 'pop.test')]);
    await firstFetch();
    await settle();
    expect(commands('mail_pop3_sync')).toHaveLength(1);
    expect(progress.at(-1)).toBeNull();
    stop();
  });
});
