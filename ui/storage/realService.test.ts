// The same store against the shell's own SQL service, through its stdio test
// program. Runs when PELMORA_SQL_BRIDGE names the built program.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setReadState } from '../model/operations';
import { message } from '../model/testkit';
import { SqlDatabase } from './sql';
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
