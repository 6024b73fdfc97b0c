// Saves that touch many messages at once (written a chunk of rows per
// statement), saves that touch a few of many, and texts the body column alone
// cannot give back.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setReadState } from '../model/operations';
import { message } from '../model/testkit';
import type { Mailbox, Message } from '../model/types';
import { SqlDatabase } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';

let folder: string;
let service: RecordingService;
const open = () => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service), () => new Date('2026-04-01T00:00:00.000Z'));

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'pelmora-many-'));
  service = betterSqliteService(folder);
});

afterEach(() => {
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

async function writesDuring(action: () => Promise<unknown>): Promise<string[]> {
  const before = service.writes().length;
  await action();
  return service.writes().slice(before);
}

/** Enough messages for the chunked path, each with its own labels, attachments and words. */
function crowd(count: number, tag: string): Message[] {
  return Array.from({ length: count }, (_, i) =>
    message(`c-${i}`, {
      accountId: i % 2 ? 'acc-1' : 'acc-2',
      subject: `${tag} asunto s${i}z`,
      body: [`${tag} cuerpo ${i}`, 'segundo párrafo'],
      labels: i % 3 ? [] : ['lab-urgent', `lab-${i % 4}`],
      attachments: i % 4 ? [] : [{ id: `att-${i}`, name: `${tag}anexo${i}z.pdf`, mime: 'application/pdf', size: 100 + i, kind: 'pdf' }],
      inline: i % 5 ? undefined : [{ id: `in-${i}`, name: `${tag}imagen${i}z.png`, mime: 'image/png', size: 10, data: '' }],
    }),
  );
}

function withMessages(base: Mailbox, messages: Message[]): Mailbox {
  return { ...base, messages };
}

describe('many messages in one save', () => {
  it('writes them a chunk at a time and reads every field back, search included', async () => {
    const base = richMailbox();
    const mailbox = withMessages(base, [...crowd(1200, 'primero'), ...base.messages]);
    const store = open();
    await store.load();
    const writes = await writesDuring(() => store.save(mailbox));
    // Far fewer statements than messages: rows, labels, search and attachments by chunks.
    expect(writes.length).toBeLessThan(40);
    expect(await open().load()).toEqual(mailbox);
    expect(await store.searchMessages('primero asunto s1199z')).toEqual(['c-1199']);
    expect(await store.searchMessages('primeroanexo8z')).toEqual(['c-8']);
    expect(await store.searchMessages('primeroimagen10z', { accountId: 'acc-2' })).toEqual(['c-10']);
  });

  it('replaces labels, attachments and search words of every changed message and keeps the rest', async () => {
    const base = richMailbox();
    const first = withMessages(base, [...crowd(60, 'viejo'), ...base.messages]);
    const store = open();
    await store.save(first);
    // Every even message changes: new words, labels swapped, attachments dropped or renamed.
    const changed = first.messages.map((m, i) =>
      i < 60 && i % 2 === 0
        ? {
            ...m,
            subject: `nuevo asunto s${i}z`,
            body: ['nuevo cuerpo'],
            labels: m.labels.length ? [] : ['lab-clients'],
            attachments: m.attachments.map((a) => ({ ...a, name: `renombrado-${i}.pdf` })),
          }
        : m,
    );
    const second = withMessages(first, changed);
    const writes = await writesDuring(() => store.save(second));
    expect(writes.length).toBeLessThan(20);
    expect(await open().load()).toEqual(second);
    expect(await store.searchMessages('viejo asunto s4z')).toEqual([]);
    expect(await store.searchMessages('nuevo asunto s4z')).toEqual(['c-4']);
    expect(await store.searchMessages('renombrado')).toHaveLength(15);
    expect(await store.searchMessages('viejo asunto s5z')).toEqual(['c-5']);
    const raw = service.raw();
    expect(raw.prepare("SELECT count(*) AS n FROM message_labels WHERE label_id = 'lab-clients'").get()).toEqual({
      n: second.messages.filter((m) => m.labels.includes('lab-clients')).length,
    });
    expect(raw.prepare('SELECT count(*) AS n FROM message_search').get()).toEqual({ n: second.messages.length });
  });
});

describe('a few changes among many messages', () => {
  it('writes only what each change touches, and the list still reads back in order', async () => {
    const base = richMailbox();
    let mailbox = withMessages(base, crowd(300, 'x'));
    const store = open();
    await store.save(mailbox);
    const steps: [string, (m: Mailbox) => Mailbox, (writes: string[]) => void][] = [
      ['one flag', (m) => setReadState(m, ['c-150']), (w) => expect(w).toEqual([expect.stringMatching(/^INSERT INTO messages/)])],
      [
        'one arrival in front',
        (m) => withMessages(m, [message('new-1', { subject: 'llegada' }), ...m.messages]),
        (w) => {
          expect(w.filter((q) => q.startsWith('INSERT INTO messages'))).toHaveLength(1);
          expect(w.some((q) => q.startsWith('UPDATE messages SET position'))).toBe(false);
        },
      ],
      [
        'one removal in the middle',
        (m) =>
          withMessages(
            m,
            m.messages.filter((x) => x.id !== 'c-77'),
          ),
        (w) => expect(w.filter((q) => q.startsWith('DELETE FROM messages'))).toHaveLength(1),
      ],
      [
        'one message raised to the top',
        (m) => withMessages(m, [m.messages.find((x) => x.id === 'c-200')!, ...m.messages.filter((x) => x.id !== 'c-200')]),
        (w) => expect(w).toEqual(['UPDATE messages SET position = CAST(j.value AS INTEGER) FROM json_each(?1) AS j WHERE messages.id = j.key']),
      ],
      [
        'one arrival between others',
        (m) => withMessages(m, [...m.messages.slice(0, 10), message('new-2'), ...m.messages.slice(10)]),
        (w) => expect(w.filter((q) => q.startsWith('INSERT INTO messages'))).toHaveLength(1),
      ],
      [
        'the last one removed',
        (m) => withMessages(m, m.messages.slice(0, -1)),
        (w) => expect(w.filter((q) => q.startsWith('DELETE FROM messages'))).toHaveLength(1),
      ],
    ];
    for (const [name, change, check] of steps) {
      mailbox = change(mailbox);
      const writes = await writesDuring(() => store.save(mailbox));
      check(writes);
      const loaded = (await open().load())!;
      expect(
        loaded.messages.map((m) => m.id),
        name,
      ).toEqual(mailbox.messages.map((m) => m.id));
      expect(loaded, name).toEqual(mailbox);
    }
  });

  it('stores a message listed twice once, as its last copy', async () => {
    const base = richMailbox();
    const list = crowd(30, 'z');
    const twice = withMessages(base, [...list, { ...list[5], subject: 'la copia' }]);
    await open().save(twice);
    const loaded = (await open().load())!;
    expect(loaded.messages.filter((m) => m.id === 'c-5').map((m) => m.subject)).toEqual(['la copia']);
    expect(loaded.messages).toHaveLength(30);
  });

  it('still removes a forgotten message and a message another save left out', async () => {
    const base = richMailbox();
    const mailbox = withMessages(base, crowd(40, 'y'));
    const store = open();
    await store.save(mailbox);
    await store.forgetMessages(['c-3']);
    await store.save(mailbox);
    expect((await open().load())!.messages).toHaveLength(40);
    const kept = withMessages(mailbox, mailbox.messages.slice(1));
    await store.save(kept, { prune: false });
    expect((await open().load())!.messages).toHaveLength(40);
    await store.save(kept);
    expect((await open().load())!.messages.map((m) => m.id)).toEqual(kept.messages.map((m) => m.id));
  });
});

describe('letter texts', () => {
  it.each([
    ['blank-line paragraphs', ['uno', '', 'dos']],
    ['a paragraph holding a blank line', ['uno\n\ndos']],
    ['no paragraphs', []],
    ['a paragraph ending in a newline', ['uno\n', 'dos']],
    ['one empty paragraph', ['']],
    ['plain paragraphs', ['uno', 'dos', 'tres']],
  ])('gives back %s as they were', async (_name, body) => {
    const base = richMailbox();
    const mailbox = withMessages(base, [message('m-body', { body })]);
    await open().save(mailbox);
    expect((await open().load())!.messages[0].body).toEqual(body);
  });

  it('stores the text of a letter once in its row', async () => {
    const base = richMailbox();
    const body = ['una frase que solo aparece aquí', 'y otra más'];
    await open().save(withMessages(base, [message('m-once', { body })]));
    const row = service.raw().prepare("SELECT body, payload FROM messages WHERE id = 'm-once'").get() as { body: string; payload: string };
    expect(row.body).toBe(body.join('\n\n'));
    expect(row.payload).not.toContain('solo aparece');
  });
});
