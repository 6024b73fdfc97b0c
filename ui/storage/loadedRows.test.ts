import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Attachment } from '../model/types';
import { attachmentColumns, attachmentsByMessage, labelsByMessage, messageFromValues } from './loadedRows';
import { messageColumns, messageFromRow, messageRow } from './rows';
import { SqlDatabase, type SqlRow, type SqlService, type SqlValue } from './sql';
import { SqliteMailboxStore } from './sqliteMailboxStore';
import { betterSqliteService } from './testing/betterSqlite';
import { richMailbox } from './testing/richMailbox';

const asRecord = (values: SqlValue[]): SqlRow => Object.fromEntries(messageColumns.map((column, i) => [column, values[i]]));

const bare: SqlValue[] = [
  'm-1',
  'acc-1',
  'th-1',
  'Ana',
  'ana@example.test',
  'Asunto',
  'Vista',
  'uno\n\n\ndos',
  '2026-01-01T00:00:00.000Z',
  1,
  0,
  'high',
  'archive',
  'done',
  1,
  'bun-1',
  3,
  null,
  4,
];
const withPayload = (payload: SqlValue) => bare.map((value, i) => (messageColumns[i] === 'payload' ? payload : value));
const attachment: Attachment = { id: 'a-1', name: 'a.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' };

describe('messages read as lists of values', () => {
  it.each<[string, SqlValue[]]>([
    ['no payload', bare],
    ['an unreadable payload', withPayload('{"to":')],
    ['a payload that is a list', withPayload('["x","y"]')],
    ['a payload that is a number', withPayload('7')],
    ['a payload overriding columns', withPayload('{"subject":"Otro","unread":false,"from":{"id":"x","name":"X","email":"x@t","hue":9},"bundleId":null}')],
    ['a payload with labels and attachments of its own', withPayload('{"labels":["old"],"attachments":[{"id":"gone"}],"quote":{"text":"q"}}')],
    ['a payload with fields named as built-in ones', withPayload('{"__proto__":{"unread":true},"toString":"t","constructor":1,"remote":{"uid":3}}')],
    ['a body of one paragraph', bare.map((value, i) => (messageColumns[i] === 'body' ? 'uno\ndos' : value))],
    ['an empty body and no bundle', bare.map((value, i) => (messageColumns[i] === 'body' ? '' : messageColumns[i] === 'bundle_id' ? null : value))],
  ])('builds the same message as the record form with %s', (_name, values) => {
    const expected = messageFromRow(asRecord(values), [attachment], ['lab-1']);
    expect(messageFromValues(values, [attachment], ['lab-1'])).toStrictEqual(expected);
    // The same payload sent by the service as its object, where it is one.
    const payload = values[messageColumns.indexOf('payload')];
    const object = typeof payload === 'string' && payload.startsWith('{') && payload.endsWith('}') ? (JSON.parse(payload) as Record<string, unknown>) : null;
    if (object)
      expect(
        messageFromValues(
          values.map((v) => (v === payload ? object : v)),
          [attachment],
          ['lab-1'],
        ),
      ).toStrictEqual(expected);
  });

  it('gives back every stored message of a rich mailbox unchanged', () => {
    for (const [i, message] of richMailbox().messages.entries()) {
      const values = messageRow(message, i);
      expect(messageFromValues(values, message.attachments, message.labels)).toEqual(message);
    }
  });

  it('gives letters of one load from the same address and name one sender, and a name of its own its own', () => {
    const from = (id: string, name: string, email: string) =>
      bare.map((value, i) => (({ id, from_name: name, from_email: email, payload: '{}' }) as Record<string, SqlValue>)[messageColumns[i]] ?? value);
    const senders = new Map();
    const [a, b, c, d] = [
      from('m-1', 'Ana', 'Ana@X.test'),
      from('m-2', 'Ana', 'Ana@X.test'),
      from('m-3', 'Ana Pérez', 'Ana@X.test'),
      from('m-4', 'Ana', 'ana@x.test'),
    ].map((values) => messageFromValues(values, [], [], senders));
    expect(b.from).toBe(a.from);
    for (const [m, values] of [
      [a, from('m-1', 'Ana', 'Ana@X.test')],
      [c, from('m-3', 'Ana Pérez', 'Ana@X.test')],
      [d, from('m-4', 'Ana', 'ana@x.test')],
    ] as const)
      expect(m).toStrictEqual(messageFromRow(asRecord(values), [], []));
  });
});

describe('parts grouped by message', () => {
  it('keeps each message its own attachments and labels in the order read', () => {
    const payload = (a: Attachment) => JSON.stringify(a);
    const other = { ...attachment, id: 'a-2', name: 'b.png', kind: 'image' as const, preview: 'data:image/png;base64,AA' };
    const rows: SqlValue[][] = [
      ['m-1', 'a-1', 'a.pdf', 'application/pdf', 3, 'pdf', payload(attachment)],
      ['m-2', 'a-1', 'a.pdf', 'application/pdf', 3, 'pdf', payload(attachment)],
      ['m-1', 'a-2', 'b.png', 'image/png', 3, 'image', payload(other)],
      ['m-3', 'a-9', 'c.txt', 'text/plain', 5, 'text', 'not json'],
    ];
    expect(rows[0]).toHaveLength(attachmentColumns.length);
    const grouped = attachmentsByMessage(rows);
    expect(grouped.get('m-1')).toEqual([attachment, other]);
    expect(grouped.get('m-2')).toEqual([attachment]);
    expect(grouped.get('m-3')).toEqual([{ id: 'a-9', name: 'c.txt', mime: 'text/plain', size: 5, kind: 'text' }]);
    const labels = labelsByMessage([
      ['m-1', 'b'],
      ['m-2', 'a'],
      ['m-1', 'a'],
    ]);
    expect([...labels]).toEqual([
      ['m-1', ['b', 'a']],
      ['m-2', ['a']],
    ]);
  });
});

describe('a load in either row form', () => {
  it('gives the saved mailbox back whether the service answers lists of values, with payload objects or texts, or records', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'pelmora-forms-'));
    const service = betterSqliteService(folder);
    try {
      const mailbox = richMailbox();
      await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', service)).save(mailbox);
      const asked: string[] = [];
      const arrays: SqlService = { ...service, selectArrays: (db, query, values) => (asked.push(query), service.selectArrays!(db, query, values)) };
      const { selectArrays: _none, ...records } = service;
      // `service` itself sends payloads as objects when asked.
      for (const form of [arrays, records, service]) {
        expect(await new SqliteMailboxStore(new SqlDatabase('sqlite:pelmora.db', form)).load()).toEqual(mailbox);
      }
      expect(asked.filter((query) => /FROM (messages|attachments|message_labels)\b/.test(query))).toHaveLength(3);
    } finally {
      service.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
