// @vitest-environment jsdom
// The store over the IMAP transport and a scripted back end: what a user of the window sees.
import { shellWindow } from '../bridge/globals';
import { installScriptedShell, removeScriptedShell, type ShellCall } from '../bridge/testing/scriptedShell';
import { emptyMailbox } from '../model/mailbox';
import { account } from '../model/testkit';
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
