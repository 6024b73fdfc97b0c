// Writes pelmora.db for the letter-window scenario with the page's own store code
// through the shell's real SQL service (pelmora-sql-bridge), so the schema is the
// one the program reads: one local account, three unread inbox messages, letters
// opening in their own window at the size last given to one.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_mailbox.ts -- BRIDGE CONFIG-DIR [MORE]
// MORE older unread letters follow the three (a mailbox the program reads in parts).
// Prints the mailbox's message ids, newest first, as JSON.
import { emptyMailbox } from '../../../ui/model/mailbox';
import { message, person } from '../../../ui/model/testkit';
import type { Mailbox, Message, Person } from '../../../ui/model/types';
import { SqlDatabase } from '../../../ui/storage/sql';
import { SqliteMailboxStore } from '../../../ui/storage/sqliteMailboxStore';
import { stdioBridgeService } from '../../../ui/storage/testing/stdioBridge';

const HOUR_MS = 3_600_000;

function letter(n: number, subject: string, sender: Person, now: number): Message {
  return message(`e2e-${n}`, {
    accountId: 'acc-local',
    from: sender,
    to: [person('yo@pelmora.test', 'Yo')],
    subject,
    preview: `${subject}: unas líneas`,
    body: [`${subject}: unas líneas`, 'Un saludo.'],
    date: new Date(now - n * HOUR_MS).toISOString(),
  });
}

export function seedMailbox(now: number, more = 0): Mailbox {
  const empty = emptyMailbox();
  const older = Array.from({ length: more }, (_, i) => letter(i + 4, `Carta ${i + 4}`, person('ana@pelmora.test', 'Ana'), now));
  return {
    ...empty,
    accounts: [{
      id: 'acc-local', name: 'Local', email: 'yo@pelmora.test', provider: 'local', color: 'var(--wax)', fromName: 'Yo',
    }],
    messages: [
      letter(1, 'Presupuesto de la obra', person('ana@pelmora.test', 'Ana'), now),
      letter(2, 'Viaje a Lisboa', person('luis@pelmora.test', 'Luis'), now),
      letter(3, 'Acta de la reunión', person('eva@pelmora.test', 'Eva'), now),
      ...older,
    ],
    settings: {
      ...empty.settings, letterMode: 'window', keepLetterWindowSize: true, activeAccountId: 'acc-local',
      welcomeSeen: true, tourEnabled: false,
    },
  };
}

async function main() {
  const args = process.argv.slice(2).filter((a) => a !== '--');
  const [bridge, folder, more] = args;
  if (!bridge || !folder) throw new Error('usage: seed_mailbox.ts BRIDGE CONFIG-DIR');
  const service = stdioBridgeService(bridge, folder);
  try {
    const mailbox = seedMailbox(Date.now(), Number(more ?? 0));
    await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service)).save(mailbox);
    process.stdout.write(`${JSON.stringify(mailbox.messages.map((m) => m.id))}\n`);
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(`seed_mailbox: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
