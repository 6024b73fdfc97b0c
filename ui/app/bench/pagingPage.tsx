// The whole page of the program in a browser, over a scripted shell: the account's inbox on a
// scripted IMAP back end (bench/sync's shape of mailbox, text only), the local stores in memory.
// bench/sync/profile's `profile.mjs` presses "Traer más antiguos" as bench/sync does, under the CPU profiler.
import { installScriptedShell } from '../../bridge/testing/scriptedShell';
import { parsedMail, ScriptedMailBackEnd } from '../../sync/testing/scriptedMailBackEnd';
import { setStoreFactory } from '../../sync/choice';
import { MemoryMailboxStore, MemoryQueueStore } from '../../replica/stores';
import { emptyMailbox } from '../../model/mailbox';
import { account } from '../../model/testkit';
import type { Mailbox } from '../../model/types';
import { mailStore, provideStoreEnv } from '../../store/port';
import { lockStore } from '../../lock/lockStore';
import { loadMailFrame } from '../mailFrame';
import { browserEnv } from '../../app/storeEnv';
import { startStore } from '../../app/startStore';
import { drawApp } from '../../app/drawApp';
import '../../app/styles.css';
import '../../theme';

const count = Number(new URLSearchParams(location.search).get('letters') ?? 2000);
const backEnd = new ScriptedMailBackEnd();
const line = 'Línea de prueba del correo para medir cuánto cuesta cada página. ';
const hour = 3_600_000;
const now = Date.now();
backEnd.server('imap.bench.test').folders = [
  {
    name: 'INBOX',
    uidValidity: 7,
    next: count + 1,
    mails: Array.from({ length: count }, (_, i) => {
      const uid = i + 1;
      // mostly 200-6,000 bytes, every 17th 20-120 KB, as bench/sync's inbox
      const text = line.repeat(uid % 17 === 0 ? 300 + (uid % 1500) : 3 + (uid % 90));
      return {
        uid,
        flags: [],
        parsed: parsedMail({
          subject: uid === 1 ? 'Feliz cumpleaños, Lucía' : `Carta número ${uid} del banco de pruebas`,
          messageId: `<m${uid}@bench.test>`,
          from: [{ name: `Remitente ${uid % 37}`, email: `r${uid % 37}@bench.test` }],
          to: [{ name: 'Yo', email: 'yo@bench.test' }],
          date: new Date(now - (count - uid) * hour).toISOString(),
          text,
          preview: text.slice(0, 140),
        }),
      };
    }),
  },
  { name: 'Sent', uidValidity: 7, next: 1, mails: [] },
];
const server = (host: string) => ({ host, port: 993, security: 'tls' as const, username: 'yo' });
const mailbox = {
  ...emptyMailbox(),
  accounts: [account('acc-1', { email: 'yo@bench.test', servers: { imap: server('imap.bench.test'), smtp: server('smtp.bench.test') } })],
};
// As the database's store does, the mailbox is held as it was saved, not copied at each load.
class HeldMailboxStore extends MemoryMailboxStore {
  override async load() {
    return this.stored;
  }
  override async save(next: Mailbox) {
    this.saves++;
    this.stored = next;
  }
}
const held = new HeldMailboxStore(mailbox);
setStoreFactory({ mailbox: () => held, queue: () => new MemoryQueueStore() });
const unknown = new Set<string>();
installScriptedShell((cmd, args) => {
  if (cmd.startsWith('mail_')) return backEnd.answer(cmd, args);
  unknown.add(cmd);
  return { ok: false, error: `Command ${cmd} not found` };
});
(window as unknown as { __unknown: Set<string> }).__unknown = unknown;

provideStoreEnv(browserEnv);
void startStore();
drawApp();
Object.assign(window, { __bench: true, __stores: { mailStore, lockStore, loadMailFrame } });

// `?css=` adds a rule to the page: what a part of the look costs, by taking it away.
const extraCss = new URLSearchParams(location.search).get('css');
if (extraCss) document.head.append(Object.assign(document.createElement('style'), { textContent: extraCss }));

// With `?auto`, the page pages back by itself once the button shows (as bench/sync's page
// presses) and posts the time it took to /result, for browsers no driver speaks to.
if (new URLSearchParams(location.search).has('auto')) {
  const find = () => [...document.querySelectorAll('button')].find((x) => x.textContent?.includes('Traer más antiguos'));
  const start = () => {
    if (!find()) return void setTimeout(start, 50);
    setTimeout(() => {
      void fetch('/start', { method: 'POST', body: '{}' });
      const t0 = performance.now();
      let presses = 0;
      const tick = () => {
        if (document.body.textContent?.includes('No hay más correo en esta carpeta')) {
          void fetch('/result', { method: 'POST', body: JSON.stringify({ presses, ms: performance.now() - t0 }) });
          return;
        }
        const b = find() as HTMLButtonElement | undefined;
        if (b && !b.disabled && b.getAttribute('aria-busy') !== 'true') {
          presses++;
          b.click();
        }
        setTimeout(tick, 5);
      };
      tick();
    }, 1500);
  };
  start();
}
