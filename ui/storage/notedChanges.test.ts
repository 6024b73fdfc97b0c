import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { noteReplaced } from '../model/messageChanges';
import { flipLabel, flipStar, moveToFolder, moveToLane, setReadState, snoozeMessages } from '../model/operations';
import { message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { SqlDatabase } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService, type RecordingService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';

let folder: string;
let service: RecordingService;
const open = () => new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service));
const now = new Date('2026-01-03T00:00:00.000Z');

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), 'pelmora-noted-'));
  service = betterSqliteService(folder);
});

afterEach(() => {
  service.close();
  rmSync(folder, { recursive: true, force: true });
});

function bigger(): Mailbox {
  const rich = richMailbox();
  return { ...rich, messages: [...rich.messages, ...Array.from({ length: 40 }, (_, i) => message(`n-${i}`, { subject: `n ${i}` }))] };
}

const changes: [string, (m: Mailbox) => Mailbox][] = [
  ['read', (m) => setReadState(m, ['m-3'])],
  ['star', (m) => flipStar(m, 'n-7')],
  ['label on two', (m) => flipLabel(m, ['n-1', 'n-30'], 'lab-urgent')],
  ['moved to the archive', (m) => moveToFolder(m, ['imap:acc-1:INBOX:7:42'], 'archive', now)],
  ['board lane', (m) => moveToLane(m, ['n-12'], 'to-reply')],
  ['snoozed', (m) => snoozeMessages(m, ['n-39'], '2026-02-01T00:00:00.000Z')],
];

describe('saves of changes the model noted', () => {
  it.each(changes)('store a change (%s) in the rows of the changed messages', async (_name, change) => {
    const store = open();
    const loaded = (await (async () => (await store.save(bigger()), store.load()))())!;
    const changed = change(loaded);
    const ids = changed.messages.filter((m, i) => m !== loaded.messages[i]).map((m) => m.id);
    expect(ids.length).toBeGreaterThan(0);
    const before = service.writes().length;
    await store.save(changed);
    // At most a row, its labels and its attachments (two statements each) per changed message.
    expect(service.writes().length - before).toBeLessThanOrEqual(5 * ids.length);
    expect(await open().load()).toEqual(changed);
    // A later change on top of it, with the store's cache now at `changed`.
    const again = setReadState(changed, ['n-0'], false);
    await store.save(again);
    expect(await open().load()).toEqual(again);
  });

  it('looks only at the records the note names, not at the rest of the list', async () => {
    const store = open();
    const mailbox = bigger();
    await store.save(mailbox);
    const messages = mailbox.messages.map((m) => (m.id === 'n-2' || m.id === 'n-5' ? { ...m, subject: `${m.subject} cambiado` } : m));
    // Only n-2's place is noted: a store that walked the list would also write n-5.
    noteReplaced(mailbox.messages, messages, [messages.findIndex((m) => m.id === 'n-2')]);
    await store.save({ ...mailbox, messages });
    const subjects = new Map((await open().load())!.messages.map((m) => [m.id, m.subject]));
    expect(subjects.get('n-2')).toBe('n 2 cambiado');
    expect(subjects.get('n-5')).toBe('n 5');
  });

  it('writes only the noted records on a save without pruning, and keeps the next save as narrow', async () => {
    const store = open();
    await store.save(bigger());
    const loaded = (await store.load())!;
    const messages = loaded.messages.map((m) => (m.id === 'n-2' || m.id === 'n-5' ? { ...m, subject: `${m.subject} cambiado` } : m));
    noteReplaced(loaded.messages, messages, [messages.findIndex((m) => m.id === 'n-2')]);
    const changed = { ...loaded, messages };
    await store.save(changed, { prune: false });
    // The next change is noted against the list just saved: the store still knows it whole, and
    // again writes the noted record alone (n-11's unnoted change stays unwritten).
    const read = setReadState(changed, ['n-9']);
    const next = read.messages.map((m) => (m.id === 'n-11' ? { ...m, subject: 'sin nota' } : m));
    noteReplaced(read.messages, next, []);
    const before = service.writes().length;
    await store.save({ ...read, messages: next }, { prune: false });
    expect(service.writes().slice(before)).toHaveLength(1);
    const subjects = new Map((await open().load())!.messages.map((m) => [m.id, m]));
    expect(subjects.get('n-2')!.subject).toBe('n 2 cambiado');
    expect(subjects.get('n-5')!.subject).toBe('n 5');
    expect(subjects.get('n-9')!.unread).toBe(false);
    expect(subjects.get('n-11')!.subject).toBe('n 11');
  });
});
