// A large save travels in parts of one transaction held open on the real SQL service:
// whatever stops it halfway, the file keeps the last saved mailbox whole.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { message, person } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { SqlDatabase, type SqlService, type SqlStatement, type TransactionPart } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { richMailbox } from './testing/richMailbox';
import { stdioBridgeService, type BridgeService } from './testing/stdioBridge';

const program = process.env.PELMORA_SQL_BRIDGE;

// Every character JSON escapes, text outside the BMP, and the two separators JavaScript once refused.
const special = `"\\/\b\f\n\r\t${Array.from({ length: 32 }, (_, i) => String.fromCharCode(i)).join('')}\u007f\u2028\u2029 ñ € 😀 𝄞 \u{10FFFF}`;

function mailboxOf(tag: string, count: number): Mailbox {
  const base = richMailbox();
  const many = Array.from({ length: count }, (_, i) =>
    message(`p-${i}`, {
      subject: `${tag} ${i} ${special}`,
      preview: special,
      body: [`${tag} ${special}`, `segundo ${i}`, special.repeat(2)],
      from: person(`p${i}@x.test`, `${special} ${i}`),
      labels: i % 3 ? ['lab-urgent'] : [],
      attachments: i % 4 ? [] : [{ id: `a-${i}`, name: `${special}.pdf`, mime: 'application/pdf', size: i, kind: 'pdf' }],
    }),
  );
  return { ...base, messages: [...many, ...base.messages] };
}

interface Interruption {
  name: string;
  /** What becomes of part 2 of the save (of four or more), once part 0 has been answered. */
  atPart2: (bridge: BridgeService, statements: SqlStatement[], send: (s: SqlStatement[]) => Promise<unknown>) => Promise<unknown>;
  /** Whether the program still runs afterwards. */
  stays: boolean;
  error: RegExp;
}

const interruptions: Interruption[] = [
  {
    name: 'the program killed between parts',
    atPart2: async (bridge) => {
      await bridge.kill();
      throw new Error('gone');
    },
    stays: false,
    // The part in flight learns it first.
    error: /gone|pelmora-sql-bridge ended/,
  },
  {
    name: 'a part the service refuses',
    atPart2: (_, statements, send) => send([...statements, { query: 'INSERT INTO nowhere VALUES (1)', values: [] }]),
    stays: true,
    error: /no such table: nowhere/,
  },
  {
    name: 'the page failing to build a part',
    atPart2: () => {
      throw new Error('sin memoria');
    },
    stays: true,
    error: /sin memoria/,
  },
];

describe.skipIf(!program)('a save in parts on the real SQL service', () => {
  let home: string;
  let bridge: BridgeService;

  beforeEach(() => {
    home = mkdtempSync(join(tmpdir(), 'pelmora-parted-'));
    bridge = stdioBridgeService(program!, home);
  });

  afterEach(async () => {
    await bridge.close();
    rmSync(home, { recursive: true, force: true });
  });

  const open = (service: SqlService = bridge) => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service));

  it('reads back deep-equal, escapes and characters outside the BMP included, in several parts', async () => {
    const parts: TransactionPart[] = [];
    const noting: SqlService = { ...bridge, batchPart: (db, statements, part) => (parts.push(part), bridge.batchPart!(db, statements, part)) };
    const mailbox = mailboxOf('parteuno', 2500);
    await open(noting).save(mailbox);
    expect(parts.length).toBeGreaterThan(2);
    expect(parts.at(-1)!.last).toBe(true);
    expect(parts.filter((p) => p.last)).toHaveLength(1);
    expect(await open().load()).toEqual(mailbox);
    expect(await open().searchMessages('parteuno')).toHaveLength(2500);
  }, 60_000);

  it('gives a lone surrogate back as U+FFFD and the rest of the text whole', async () => {
    const mailbox = mailboxOf('dos', 1200);
    const lone = { ...mailbox, messages: [{ ...mailbox.messages[0], subject: `a\ud800b\udc00c ${special}` }, ...mailbox.messages.slice(1)] };
    await open().save(lone);
    const loaded = (await open().load())!;
    expect(loaded.messages[0].subject).toBe(`a\ufffdb\ufffdc ${special}`);
    expect(loaded.messages.slice(1)).toEqual(mailbox.messages.slice(1));
  }, 60_000);

  for (const interruption of interruptions) {
    it(`keeps the last saved mailbox whole after ${interruption.name}`, async () => {
      const before = mailboxOf('antes', 1500);
      await open().save(before);
      const after = mailboxOf('despues', 4000);
      const ran: number[] = [];
      let armed = true;
      const interrupting: SqlService = {
        ...bridge,
        batchPart: async (db, statements, part) => {
          const send = (s: SqlStatement[]) => bridge.batchPart!(db, s, part).then((r) => (ran.push(part.part), r));
          if (part.part !== 2 || !armed) return send(statements);
          armed = false;
          // Sent as the page sends it: part 0 answered, part 1 sent.
          return interruption.atPart2(bridge, statements, send) as ReturnType<typeof send>;
        },
      };
      const store = open(interrupting);
      await store.load();
      const failure = await store.save(after).then(
        () => 'saved',
        (error: unknown) => (error instanceof Error ? error.message : String(error)),
      );
      expect(failure).toMatch(interruption.error);
      // At least one part had run, and been answered, when the save stopped.
      expect(ran[0]).toBe(0);
      if (!interruption.stays) bridge = stdioBridgeService(program!, home);
      expect(await open().load()).toEqual(before);
      expect(await open().searchMessages('despues')).toEqual([]);
      // Nothing stays open: other writes go through at once, and the same store saves it all later.
      const again = interruption.stays ? store : open();
      await again.save(after);
      expect(await open().load()).toEqual(after);
    }, 60_000);
  }
});
