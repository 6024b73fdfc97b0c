// @vitest-environment jsdom
import { installScriptedShell, removeScriptedShell, type ShellCall } from '../bridge/testing/scriptedShell';
import { emptyMailbox } from '../model/mailbox';
import { account } from '../model/testkit';
import type { Account, Mailbox } from '../model/types';
import { ImapTransport } from './imapTransport';
import { MemoryMailboxStore } from '../replica/stores';
import { parsedMail, ScriptedMailBackEnd } from './testing/scriptedMailBackEnd';

const server = { host: 'gap.test', port: 993, security: 'tls' as const, username: '' };
const acc: Account = account('acc-g', { email: 'g@example.test', servers: { imap: server, smtp: { ...server, host: 'smtp.gap.test' } } });

let backEnd: ScriptedMailBackEnd;
let calls: ShellCall[];

beforeEach(() => {
  backEnd = new ScriptedMailBackEnd();
  calls = installScriptedShell(backEnd.answer);
  backEnd.server('gap.test').folders = [
    {
      name: 'INBOX',
      uidValidity: 4,
      next: 4,
      mails: [1, 2, 3].map((uid) => ({ uid, flags: [], parsed: parsedMail({ subject: `C${uid}`, messageId: `<c${uid}@x>` }) })),
      withheld: [2],
    },
  ];
});
afterEach(removeScriptedShell);

const subjects = (mailbox: Mailbox) => mailbox.messages.map((m) => m.subject).sort();
const lastCursor = () => calls.filter((c) => c.cmd === 'mail_imap_sync').at(-1)?.args.cursors;

describe('a letter the server listed but did not deliver', () => {
  it('is asked for at every sync until it comes, even after a page save, and is then held once', async () => {
    const store = new MemoryMailboxStore({ ...emptyMailbox(), accounts: [acc] });
    const transport = new ImapTransport({ store, pollMs: 60_000 });

    expect(subjects(await transport.fetch())).toEqual(['C1', 'C3']);
    // The page saves its own copy of the accounts, which knows nothing of the gap.
    await transport.saveLocal({ ...store.stored!, accounts: [acc] });
    expect(subjects(await transport.fetch())).toEqual(['C1', 'C3']);
    expect(lastCursor()).toEqual([{ name: 'INBOX', uidValidity: 4, lastUid: 1 }]);

    backEnd.server('gap.test').folders[0].withheld = [];
    const mailbox = await transport.fetch();
    expect(lastCursor()).toEqual([{ name: 'INBOX', uidValidity: 4, lastUid: 1 }]);
    expect(subjects(mailbox)).toEqual(['C1', 'C2', 'C3']);
    expect(store.stored!.accounts[0].syncGaps).toBeUndefined();

    await transport.fetch();
    expect(lastCursor()).toEqual([{ name: 'INBOX', uidValidity: 4, lastUid: 3 }]);
    expect(subjects(store.stored!)).toEqual(['C1', 'C2', 'C3']);
  });
});
