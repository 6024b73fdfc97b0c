// Writes pelmora.db for the first-run scenario with the page's own store code through the
// shell's real SQL service: one local account (so the account tabs, which come with a second,
// cannot exist), a few letters, one with an emoji in its subject, and the first-run settings
// left at their defaults (welcome not seen, tour on, no chapter done).
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_firstrun.ts -- BRIDGE CONFIG-DIR
import { emptyMailbox } from '../../../ui/model/mailbox';
import { message, person } from '../../../ui/model/testkit';
import type { Mailbox } from '../../../ui/model/types';
import { SqlDatabase } from '../../../ui/storage/sql';
import { SqliteMailboxStore } from '../../../ui/storage/sqliteMailboxStore';
import { stdioBridgeService } from '../../../ui/storage/testing/stdioBridge';

const HOUR_MS = 3_600_000;

export function seedFirstRun(now: number): Mailbox {
  const empty = emptyMailbox();
  const letter = (n: number, subject: string, from: string, name: string) =>
    message(`first-${n}`, {
      accountId: 'acc-local',
      from: person(from, name),
      to: [person('yo@pelmora.test', 'Yo')],
      subject,
      preview: `${subject}: unas líneas`,
      body: [`${subject}: unas líneas`, 'Un saludo.'],
      date: new Date(now - n * HOUR_MS).toISOString(),
    });
  return {
    ...empty,
    accounts: [{ id: 'acc-local', name: 'Local', email: 'yo@pelmora.test', provider: 'local', color: 'var(--wax)', fromName: 'Yo' }],
    messages: [
      letter(1, 'Fiesta del sábado 🎉', 'ana@pelmora.test', 'Ana'),
      letter(2, 'Viaje a Lisboa', 'luis@pelmora.test', 'Luis'),
      letter(3, 'Acta de la reunión', 'eva@pelmora.test', 'Eva'),
    ],
    settings: { ...empty.settings, activeAccountId: 'acc-local' },
  };
}

async function main() {
  const [bridge, folder] = process.argv.slice(2).filter((a) => a !== '--');
  if (!bridge || !folder) throw new Error('usage: seed_firstrun.ts BRIDGE CONFIG-DIR');
  const service = stdioBridgeService(bridge, folder);
  try {
    await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service)).save(seedFirstRun(Date.now()));
  } finally {
    await service.close();
  }
}

main().catch((error) => {
  process.stderr.write(`seed_firstrun: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
