// Writes pelmora.db for the HTML letter scenarios with the page's own store code through
// the shell's real SQL service: one local account, one letter per hostile sample and a
// newsletter with a cid picture, a remote picture, a PDF, an attachment holding the
// clamd rig's test marker and a clean program beside it; remote references point at
// ORIGIN (a loopback server that records requests). Letters open in the main window's sheet; attachments are scanned.
//
// With IMAP-PORT it writes instead one IMAP account on that loopback port and no letters.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_letters.ts -- BRIDGE CONFIG-DIR ORIGIN [IMAP-PORT]
// Prints { hostile: [[id, name]...], reading: id, allowedTags, audit } as JSON; `audit`
// is the source of the in-page checker, to be sent into the window.
import { emptyMailbox } from '../../../ui/model/mailbox';
import { message, person } from '../../../ui/model/testkit';
import type { Mailbox, Message } from '../../../ui/model/types';
import { allowedTags } from '../../../ui/letter/sanitise/allowedTags';
import { hostileCorpus, hostileHtml } from '../../../ui/letter/sanitise/hostile/corpus.mjs';
import { auditLetter } from '../../../ui/letter/sanitise/hostile/audit.mjs';
import { countTracking } from '../../../ui/letter/sanitise/remoteRefs';
import { SqlDatabase } from '../../../ui/storage/sql';
import { SqliteMailboxStore } from '../../../ui/storage/sqliteMailboxStore';
import { stdioBridgeService } from '../../../ui/storage/testing/stdioBridge';

const MINUTE_MS = 60_000;
const pdf = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n').toString('base64');
const marker = Buffer.from('MZ test file PELMORA-TEST-MARKER end\n').toString('base64');
const clean = Buffer.from('MZ clean test file, nothing inside\n').toString('base64');
const gif = 'R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';

function letter(id: string, subject: string, html: string, minutesAgo: number, now: number): Message {
  return message(id, {
    accountId: 'acc-local',
    from: person('news@boletin.test', 'Boletín'),
    to: [person('yo@pelmora.test', 'Yo')],
    subject,
    preview: subject,
    body: [subject],
    html,
    trackingBlocked: countTracking(html),
    date: new Date(now - minutesAgo * MINUTE_MS).toISOString(),
  });
}

/**
 * The moment the newest letter is dated: now, unless the letters' span would reach back past
 * midnight, when it is the minute before it, so one period of the desk holds them all at any hour.
 */
function lettersAnchor(now: number, spanMinutes: number): number {
  const midnight = new Date(now);
  midnight.setHours(0, 0, 0, 0);
  return now - spanMinutes * MINUTE_MS > midnight.getTime() ? now : midnight.getTime() - MINUTE_MS;
}

export function seedLetters(clock: number, origin: string): Mailbox {
  const empty = emptyMailbox();
  const now = lettersAnchor(clock, hostileCorpus.length + 1);
  const reading = letter(
    'reading',
    'Novedades de la semana',
    `<p>Hola, estas son las novedades.</p><img alt="logo" src="cid:logo@boletin"><img alt="pixel" src="${origin}/hit/reading.gif">` +
      '<p><a href="https://example.com/nota?a=1&amp;b=2">Leer la nota</a></p>',
    0,
    now,
  );
  const withLogo = {
    ...reading,
    attachments: [
      { id: 'reading-pdf', name: 'informe.pdf', mime: 'application/pdf', size: 45, kind: 'pdf' as const, file: `data:application/pdf;base64,${pdf}` },
      {
        id: 'reading-marker',
        name: 'aviso.exe',
        mime: 'application/x-msdownload',
        size: 37,
        kind: 'other' as const,
        file: `data:application/x-msdownload;base64,${marker}`,
      },
      {
        id: 'reading-clean',
        name: 'limpio.exe',
        mime: 'application/x-msdownload',
        size: 35,
        kind: 'other' as const,
        file: `data:application/x-msdownload;base64,${clean}`,
      },
    ],
    inline: [
      {
        id: 'logo@boletin',
        name: 'logo.gif',
        mime: 'image/gif',
        size: 43,
        data: `data:image/gif;base64,${gif}`,
      },
    ],
  };
  const hostile = hostileCorpus.map((sample, i) => letter(`hostile-${i}`, `Muestra ${i}: ${sample.name}`, hostileHtml(sample, origin), i + 1, now));
  return {
    ...empty,
    accounts: [
      {
        id: 'acc-local',
        name: 'Local',
        email: 'yo@pelmora.test',
        provider: 'local',
        color: 'var(--wax)',
        fromName: 'Yo',
      },
    ],
    messages: [withLogo, ...hostile],
    settings: {
      ...empty.settings,
      letterMode: 'sheet',
      scanAttachments: true,
      activeAccountId: 'acc-local',
      welcomeSeen: true,
      tourEnabled: false,
    },
  };
}

/** No letters, one IMAP account on a loopback server: its mail arrives by syncing. */
export function seedImapAccount(port: number): Mailbox {
  const empty = emptyMailbox();
  const server = { host: '127.0.0.1', port, security: 'none' as const, username: 'pelmora' };
  return {
    ...empty,
    accounts: [
      {
        id: 'acc-imap',
        name: 'Dovecot',
        email: 'pelmora@dovecot.test',
        provider: 'imap',
        color: 'var(--wax)',
        fromName: 'Yo',
        servers: { imap: server, smtp: { ...server, port: 9 } },
      },
    ],
    settings: { ...empty.settings, letterMode: 'sheet', scanAttachments: true, activeAccountId: 'acc-imap', welcomeSeen: true, tourEnabled: false },
  };
}

async function main() {
  const args = process.argv.slice(2).filter((a) => a !== '--');
  const [bridge, folder, origin, imapPort] = args;
  if (!bridge || !folder || !origin) throw new Error('usage: seed_letters.ts BRIDGE CONFIG-DIR ORIGIN [IMAP-PORT]');
  const service = stdioBridgeService(bridge, folder);
  try {
    const mailbox = imapPort ? seedImapAccount(Number(imapPort)) : seedLetters(Date.now(), origin);
    await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service)).save(mailbox);
    const hostile = hostileCorpus.map((sample, i) => [`hostile-${i}`, sample.name]);
    process.stdout.write(`${JSON.stringify({ hostile, reading: 'reading', allowedTags, audit: auditLetter.toString() })}\n`);
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(`seed_letters: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
