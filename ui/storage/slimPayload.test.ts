import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setReadState } from '../model/operations';
import { message, person } from '../model/testkit';
import type { Mailbox, Message } from '../model/types';
import { messagePayload } from './rows';
import { SqlDatabase, type SqlService } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService } from './testing/betterSqlite';
import { stdioBridgeService, type BridgeService } from './testing/stdioBridge';
import { richMailbox } from './testing/richMailbox';

// On SQLite in the process, and on the shell's own SQL service when PELMORA_SQL_BRIDGE names its test program.
const program = process.env.PELMORA_SQL_BRIDGE;
const services: [string, (folder: string) => SqlService & { close(): unknown }][] = [
  ['SQLite in the process', (folder) => betterSqliteService(folder)],
  ...(program ? [['the real SQL service', (folder: string) => stdioBridgeService(program, folder)] as [string, (folder: string) => BridgeService]] : []),
];

let folder: string;
let service: SqlService & { close(): unknown };
const db = 'sqlite:pelmora.db';
const open = () => new SqliteMailboxStore(new SqlDatabase(db, service));
const withMessages = (messages: Message[]): Mailbox => ({ ...richMailbox(), messages });
const storedPayloads = async () =>
  new Map((await service.select(db, 'SELECT id, payload FROM messages', [])).map((row) => [String(row.id), String(row.payload)]));

const rich = richMailbox().messages;
const kinds: [string, Message][] = [
  ['html, inline parts, quote and recipients of every kind', rich[0]],
  ['a draft with a shared attachment', rich[1]],
  ['a boxed, snoozed letter with a PGP block', rich[2]],
  ['a plain server letter', message('imap:acc-1:INBOX:1:9', { remote: { folder: 'INBOX', uid: 9, uidValidity: 1 }, remoteMessageId: 'm9@x.test' })],
  ['an empty body', message('e-1', { body: [''] })],
  ['no paragraphs at all', message('e-2', { body: [] })],
  ['blank-line runs inside and around paragraphs', message('e-3', { body: ['uno\n\n\ndos', '', 'tres\n', '\ncuatro'] })],
  ['labels and a bundle', message('e-4', { labels: ['lab-urgent'], bundleId: 'b-1', isNewsletter: true })],
  ['an empty bundle name', message('e-5', { bundleId: '' })],
  ['a sender address in capitals', message('e-6', { from: person('Ana.Perez@X.Test', 'Ana') })],
  ['a sender with an id of its own', message('e-7', { from: { id: 'contact-7', name: 'Ana', email: 'ana@x.test', hue: 12 } })],
  ['a sender with a hue of its own', message('e-8', { from: { id: 'ana@x.test', name: 'Ana', email: 'ana@x.test', hue: 0 } })],
  ['a sender with no address', message('e-9', { from: { id: '', name: 'Sin dirección', email: '', hue: 0 } })],
  ['a sender with a field more', message('e-10', { from: { ...person('ana@x.test', 'Ana'), extra: 1 } as Message['from'] })],
  ['a fractional tracking count', message('e-11', { trackingBlocked: 1.5, priority: 'low', folder: 'archive', boardLane: 'archived' })],
  [
    'reply-to, remotes and a thread',
    message('e-12', { replyTo: [person('r@x.test')], remotes: [{ folder: 'A', uid: 1, uidValidity: 2 }], thread: { inReplyTo: 'a@x', references: ['a@x'] } }),
  ],
  // As a payload parsed from a file can hold them: fields of its own, not the prototype's.
  ['fields named as built-in ones', Object.assign(JSON.parse('{"__proto__":{"unread":false},"toString":"t","constructor":1}') as object, message('e-13'))],
];

describe.each(services)('on %s', (_service, start) => {
  beforeEach(() => {
    folder = mkdtempSync(join(tmpdir(), 'pelmora-slim-'));
    service = start(folder);
  });

  afterEach(async () => {
    await service.close();
    rmSync(folder, { recursive: true, force: true });
  });

  describe('a payload that carries only what the columns do not hold', () => {
    it.each(kinds)('gives back a message with %s deep-equal', async (_name, m) => {
      const mailbox = withMessages([m]);
      await open().save(mailbox);
      const loaded = (await open().load())!;
      expect(loaded.messages).toStrictEqual([m]);
      // The record form of a load (a few messages by id) reads the same rows alike.
      expect((await open().loadOnly([m.id]))!.messages).toStrictEqual([m]);
    });

    it('leaves out every field its column gives back', async () => {
      const plain = kinds[3][1];
      await open().save(withMessages([plain]));
      expect(JSON.parse((await storedPayloads()).get(plain.id)!)).toEqual({ to: plain.to, remote: plain.remote, remoteMessageId: plain.remoteMessageId });
      expect(messagePayload(rich[0])).toMatchObject({ to: rich[0].to, cc: rich[0].cc, bcc: rich[0].bcc, body: rich[0].body });
    });
  });

  /** The payload earlier versions wrote: every field without a column, and the sender, recipients and flags the columns also hold. */
  function fullPayload(m: Message): Record<string, unknown> {
    const { from, to, cc, bcc, priority, folder, boardLane, trackingBlocked, bundleId } = m;
    return { ...messagePayload(m), from, to, cc, bcc, priority, folder, boardLane, trackingBlocked, ...(bundleId !== undefined ? { bundleId } : {}) };
  }

  describe('a file written with full payloads', () => {
    it('loads as before and has only the rows saved again rewritten in the slim form', async () => {
      const messages = kinds.map(([, m]) => m);
      await open().save(withMessages(messages));
      for (const m of messages) await service.execute(db, 'UPDATE messages SET payload = ?1 WHERE id = ?2', [JSON.stringify(fullPayload(m)), m.id]);
      // A row as an earlier version wrote it, with a sender its columns would not give back.
      const written =
        '{"to":[{"id":"me@example.test","name":"Me","email":"me@example.test","hue":85}],"cc":[],"bcc":[],"priority":"normal",' +
        '"folder":"inbox","boardLane":"pending","trackingBlocked":0,"from":{"id":"ana@example.test","name":"Ana","email":"ana@example.test","hue":0}}';
      await service.execute(db, 'UPDATE messages SET payload = ?1 WHERE id = ?2', [written, 'e-1']);
      const expected = messages.map((m) => (m.id === 'e-1' ? { ...m, from: { ...m.from, hue: 0 } } : m));
      const before = await storedPayloads();

      const store = open();
      const loaded = (await store.load())!;
      expect(loaded.messages).toStrictEqual(expected);
      // Loading rewrites nothing; a flag change rewrites its own row alone, in the slim form.
      expect(await storedPayloads()).toEqual(before);
      const flagged = setReadState(loaded, ['e-4'], true);
      await store.save(flagged);
      const after = await storedPayloads();
      for (const m of messages) {
        if (m.id === 'e-4') expect(after.get(m.id)).toBe(JSON.stringify(messagePayload(flagged.messages.find((x) => x.id === 'e-4')!)));
        else expect(after.get(m.id), m.id).toBe(before.get(m.id));
      }
      expect(after.get('e-4')!.length).toBeLessThan(before.get('e-4')!.length);
      expect((await open().load())!.messages).toStrictEqual(flagged.messages);
    });
  });
});
