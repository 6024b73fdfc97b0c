// The same store against the shell's own SQL service, through its stdio test
// program. Runs when PELMORA_SQL_BRIDGE names the built program.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setReadState } from '../model/operations';
import { message } from '../model/testkit';
import { SqlDatabase, type SqlValue } from './sql';
import { messagePayload } from './rows';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { SqliteQueueStore } from './sqliteQueueStore';
import { recording, type Recorded } from './testing/recording';
import { richMailbox } from './testing/richMailbox';
import { stdioBridgeService, type BridgeService } from './testing/stdioBridge';

const program = process.env.PELMORA_SQL_BRIDGE;

describe.skipIf(!program)('the store on the real SQL service', () => {
  let home: string;
  let bridge: BridgeService;
  let service: Recorded;
  const open = () => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service));

  beforeEach(() => {
    home = mkdtempSync(join(tmpdir(), 'pelmora-real-'));
    bridge = stdioBridgeService(program!, home);
    service = recording(bridge);
  });

  afterEach(async () => {
    await bridge.close();
    rmSync(home, { recursive: true, force: true });
  });

  it('saves and loads a rich mailbox deep-equal, writing nothing the second time', async () => {
    const store = open();
    expect(await store.load()).toBeNull();
    const mailbox = richMailbox();
    await store.save(mailbox);
    expect(await open().load()).toEqual(mailbox);
    const before = service.writes().length;
    await store.save(mailbox);
    expect(service.writes().length).toBe(before);
  });

  it('stores each payload sent as an object as the very text a string would have carried', async () => {
    const mailbox = richMailbox();
    await open().save(mailbox);
    const rows = await service.select('sqlite:pelmora.db', 'SELECT id, payload FROM messages', []);
    expect(rows).toHaveLength(mailbox.messages.length);
    for (const m of mailbox.messages) expect(rows.find((row) => row.id === m.id)?.payload, m.id).toBe(JSON.stringify(messagePayload(m)));
  });

  it('loads the same mailbox whether payloads come as objects or as their texts, whatever the file holds', async () => {
    const rich = richMailbox();
    const ids = Array.from({ length: 7 }, (_, i) => `p-${i}`);
    await open().save({ ...rich, messages: [...ids.map((id) => message(id)), ...rich.messages] });
    const stored: [string, string][] = [
      ['broken', '{"to":'],
      ['a list', '["x","y"]'],
      ['a number', '7'],
      ['a string', '"texto"'],
      ['two objects', '{"subject":"a"} {"subject":"b"}'],
      ['deeper than the service reads', `{"deep":${'['.repeat(80)}${']'.repeat(80)},"subject":"hondo"}`],
      ['blanks around', ' {"subject":"con blancos", "priority":"high"} '],
    ];
    for (const [i, [, payload]] of stored.entries())
      await service.execute('sqlite:pelmora.db', 'UPDATE messages SET payload = ?1 WHERE id = ?2', [payload, ids[i]]);
    // On the wire: the well-formed object as an object, anything else as its text.
    const payloadOf = async (id: string) =>
      (await service.selectArrays!('sqlite:pelmora.db', 'SELECT payload FROM messages WHERE id = ?1', [id], ['payload']))[0][0];
    expect(await payloadOf(ids[6])).toEqual({ subject: 'con blancos', priority: 'high' });
    for (const i of [0, 1, 2, 3, 4, 5]) expect(await payloadOf(ids[i])).toBe(stored[i][1]);

    const asked: (readonly string[] | undefined)[] = [];
    const asObjects = {
      ...service,
      selectArrays: (db: string, query: string, values: SqlValue[], objects?: readonly string[]) => (
        asked.push(objects),
        service.selectArrays!(db, query, values, objects)
      ),
    };
    const asTexts = { ...service, selectArrays: (db: string, query: string, values: SqlValue[]) => service.selectArrays!(db, query, values) };
    const objects = await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', asObjects)).load();
    const texts = await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', asTexts)).load();
    expect(objects).toStrictEqual(texts);
    expect(objects!.messages[6]).toMatchObject({ subject: 'con blancos', priority: 'high' });
    expect(asked).toContainEqual(['payload']);
  });

  it('keeps one-flag and arrival saves small and both shared attachments', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    let before = service.writes().length;
    const read = setReadState(mailbox, ['m-3']);
    await store.save(read);
    expect(service.writes().length - before).toBeLessThanOrEqual(10);
    before = service.writes().length;
    const arrived = { ...read, messages: [message('new-1'), ...read.messages] };
    await store.save(arrived);
    expect(
      service
        .writes()
        .slice(before)
        .filter((q) => q.startsWith('UPDATE messages SET position')),
    ).toHaveLength(0);
    const loaded = (await open().load())!;
    expect(loaded.messages.map((m) => m.id)).toEqual(arrived.messages.map((m) => m.id));
    expect(loaded.messages[1].attachments.map((a) => a.id)).toEqual(['att-shared', 'att-2']);
    expect(loaded.messages[2].attachments.map((a) => a.id)).toEqual(['att-shared']);
  });

  it('leaves the last saved mailbox or the new one whole when the program is killed mid-save', async () => {
    const base = richMailbox();
    const many = (tag: string, count: number) =>
      Array.from({ length: count }, (_, i) => message(`k-${i}`, { subject: `${tag} ${i}`, body: [`${tag} `.repeat(50)], labels: i % 2 ? ['lab-urgent'] : [] }));
    const first = { ...base, messages: [...many('antes', 600), ...base.messages] };
    await open().save(first);
    const second = { ...base, messages: [...many('despues', 2000), ...base.messages] };
    const outcomes: string[] = [];
    for (const delay of [0, 5, 20, 60]) {
      const saving = open()
        .save(second)
        .then(
          () => 'saved',
          () => 'killed',
        );
      await new Promise((resolve) => setTimeout(resolve, delay));
      await bridge.kill();
      outcomes.push(await saving);
      bridge = stdioBridgeService(program!, home);
      service = recording(bridge);
      const loaded = (await open().load())!;
      const subjects = new Set(loaded.messages.filter((m) => m.id.startsWith('k-')).map((m) => m.subject.split(' ')[0]));
      expect(subjects.size, `after ${delay} ms`).toBe(1);
      expect(loaded, `after ${delay} ms`).toEqual(subjects.has('antes') ? first : second);
      expect(await open().searchMessages(subjects.has('antes') ? 'despues' : 'antes')).toEqual([]);
      expect(await open().searchMessages(subjects.has('antes') ? 'antes' : 'despues'), `after ${delay} ms`).toHaveLength(subjects.has('antes') ? 600 : 2000);
      if (subjects.has('despues')) break;
      await open().save(first);
    }
    // At least one kill landed before the save was through.
    expect(outcomes).toContain('killed');
  }, 120_000);

  it('searches with FTS5 and leaves the file as it was when a save fails', async () => {
    const store = open();
    const mailbox = richMailbox();
    await store.save(mailbox);
    expect(await store.searchMessages('SEGUNDO parr')).toEqual([mailbox.messages[0].id]);
    await expect(store.save({ ...mailbox, messages: [message('ghost', { accountId: 'ghost' }), ...mailbox.messages], labels: [] })).rejects.toMatch(
      /FOREIGN KEY/i,
    );
    expect(await open().load()).toEqual(mailbox);
    const queue = new SqliteQueueStore(new SqlDatabase('sqlite:pelmora.db', service));
    await queue.save([{ kind: 'drop', id: 'x' }]);
    expect(await queue.load()).toEqual([{ kind: 'drop', id: 'x' }]);
  });
});
