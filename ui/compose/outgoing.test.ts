import { describe, expect, it } from 'vitest';
import { messageFromFetched } from '../model/fetchedMessage';
import { account, mailboxWith, message, parsedSync, person } from '../model/testkit';
import type { Draft, InlinePart } from '../model/types';
import { emptyDraft } from '../shared/draft';
import { atextOf, localMessageId } from '../model/messageId';
import {
  attachmentsWithoutBytes,
  buildSentMessage,
  draftFromMessage,
  exportBaseName,
  missingQuotedCids,
  placeSent,
  saveDraftMessage,
  toExportMessage,
} from '../model/outgoing';
import { unsafeAddresses } from '../shared/addressCheck';

const NOW = new Date(2026, 2, 5, 9, 7);
const draft = (over: Partial<Draft> = {}): Draft => ({ ...emptyDraft('acc-1'), to: 'bea@example.test', ...over });
const pic = (id: string): InlinePart => ({ id, name: `${id}.png`, mime: 'image/png', size: 3, data: `data:image/png;base64,${id}` });

describe('the Message-ID a message travels with', () => {
  it("keeps a message's own, else maps its id into atext without two ids meeting", () => {
    expect(toExportMessage(message('m', { remoteMessageId: 'abc@mail.example' })).messageId).toBe('abc@mail.example');
    const id = toExportMessage(message('imap:acc:Sent Items:7:42')).messageId;
    expect(id).toBe('imap=3Aacc=3ASent=20Items=3A7=3A42@pelmora.invalid');
    expect(id).toMatch(/^[A-Za-z0-9!#$%&'*+\-/=?^_`{|}~]+@pelmora\.invalid$/);
    expect(atextOf('a b')).not.toBe(atextOf('a=20b'));
    expect(localMessageId('a.b')).toBe('a=2Eb@pelmora.invalid');
  });

  it('gives a sent message a random part once, which retries and the Sent copy reuse', () => {
    const mailbox = mailboxWith([]);
    const one = buildSentMessage(mailbox, draft(), NOW)!;
    const two = buildSentMessage(mailbox, draft(), NOW)!;
    expect(one.id).toBe(two.id);
    expect(one.remoteMessageId).not.toBe(two.remoteMessageId);
    expect(one.remoteMessageId).toMatch(new RegExp(`^sent-${NOW.getTime()}\\.[0-9a-f]{32}@pelmora\\.invalid$`));
    expect(toExportMessage(one).messageId).toBe(one.remoteMessageId);
    expect(toExportMessage({ ...one, folder: 'sent', sendAttempts: 3 }).messageId).toBe(one.remoteMessageId);
  });
});

describe('the sent message', () => {
  it('is none without a valid To address', () => {
    expect(buildSentMessage(mailboxWith([]), draft({ to: 'nadie, @x, a b@c' }), NOW)).toBeNull();
  });

  it('keeps an empty subject as "(sin asunto)", a subject of spaces as typed, and splits the body', () => {
    const mailbox = mailboxWith([], { settings: { ...mailboxWith([]).settings, language: 'en' } });
    const m = buildSentMessage(mailbox, draft({ body: 'uno\n\ndos  \n' }), NOW)!;
    expect([m.subject, m.body, m.preview, m.folder, m.boardLane]).toEqual(['(sin asunto)', ['uno', 'dos'], 'uno', 'sent', 'archived']);
    expect(buildSentMessage(mailbox, draft({ subject: '  ' }), NOW)!.subject).toBe('  ');
    expect(buildSentMessage(mailbox, draft({ body: '' }), NOW)!.body).toEqual(['']);
  });

  it("carries the replied message's stored and fetched pictures that its quote shows", () => {
    const replied = message('r', { inline: [pic('logo'), pic('unused')], threadId: 'th-r' });
    const quote = { from: 'Ana', at: 'ayer', text: 'x', subject: 's', html: '<img src="cid:logo"><img src="cid:far">' };
    const d = draft({ inReplyTo: { id: 'r', kind: 'reply' }, quote, inline: [pic('img-1')], body: '[cid:img-1]' });
    const mailbox = mailboxWith([replied]);
    expect(missingQuotedCids(replied, quote.html, d.inline)).toEqual(['far']);
    const m = buildSentMessage(mailbox, d, NOW, { fetched: [pic('far'), pic('other')] })!;
    expect(m.inline!.map((p) => p.id)).toEqual(['img-1', 'logo', 'far']);
    expect(m.threadId).toBe('th-r');
    expect(toExportMessage(m).attachments.map((a) => a.cid)).toEqual(['img-1', 'logo', 'far']);
  });

  it("answers in the replied message's thread: its Message-ID, after the chain it already had", () => {
    const parent = message('p', { remoteMessageId: 'carta-1@origen.test' });
    const ownReply = message('s', {
      remoteMessageId: 'sent-2@pelmora.invalid',
      thread: { inReplyTo: 'carta-1@origen.test', references: ['carta-1@origen.test'] },
    });
    const mailbox = mailboxWith([parent, ownReply, message('local')]);
    const cases: [string, Draft['inReplyTo'], { inReplyTo: string; references: string[] } | undefined][] = [
      ['a received letter', { id: 'p', kind: 'reply' }, { inReplyTo: 'carta-1@origen.test', references: ['carta-1@origen.test'] }],
      ['our own reply', { id: 's', kind: 'reply-all' }, { inReplyTo: 'sent-2@pelmora.invalid', references: ['carta-1@origen.test', 'sent-2@pelmora.invalid'] }],
      ['a letter without a Message-ID', { id: 'local', kind: 'reply' }, undefined],
      ['a new letter', undefined, undefined],
    ];
    for (const [name, inReplyTo, thread] of cases) {
      const sent = buildSentMessage(mailbox, draft({ inReplyTo }), NOW)!;
      expect(sent.thread, name).toEqual(thread);
      const record = toExportMessage(sent);
      expect([record.inReplyTo, record.references], name).toEqual([thread?.inReplyTo, thread?.references]);
    }
  });

  it("continues a fetched letter's whole References chain", () => {
    const acc = account('acc-1');
    const fetched = (references: string[]) =>
      messageFromFetched(acc, {
        folder: 'INBOX',
        uid: 5,
        uidValidity: 7,
        flags: [],
        size: 10,
        parsed: parsedSync({ messageId: '<carta-3@origen.test>', references }),
      });
    const cases: [string, string[], string[]][] = [
      ['a chain of two', ['a@origen.test', 'b@origen.test'], ['a@origen.test', 'b@origen.test', 'carta-3@origen.test']],
      ['ids still in brackets, a blank one', [' <a@origen.test> ', ''], ['a@origen.test', 'carta-3@origen.test']],
      ['no chain', [], ['carta-3@origen.test']],
    ];
    for (const [name, references, expected] of cases) {
      const parent = fetched(references);
      const sent = buildSentMessage(mailboxWith([parent], { accounts: [acc] }), draft({ inReplyTo: { id: parent.id, kind: 'reply' } }), NOW)!;
      expect(sent.thread, name).toEqual({ inReplyTo: 'carta-3@origen.test', references: expected });
      expect(toExportMessage(sent).references, name).toEqual(expected);
    }
  });

  it('is placed first, marks the replied message and removes the saved draft', () => {
    const mailbox = mailboxWith([message('r'), message('draft-1', { folder: 'drafts' })]);
    const d = draft({ id: 'draft-1', inReplyTo: { id: 'r', kind: 'reply-all' } });
    const sent = buildSentMessage(mailbox, d, NOW)!;
    const placed = placeSent(mailbox, sent, d);
    expect(placed.messages.map((m) => [m.id, m.dispatch])).toEqual([
      [sent.id, undefined],
      ['r', 'reply-all'],
    ]);
  });

  it('names every address that cannot travel bare', () => {
    const m = message('m', { to: [person('ok@x.test'), person('a"b@x.test')], cc: [person('c(d)@x.test')], bcc: [person('e\\f@x.test'), person('<g@x.test')] });
    expect(unsafeAddresses(m)).toEqual(['a"b@x.test', 'c(d)@x.test', 'e\\f@x.test', '<g@x.test']);
  });
});

describe('the export record and drafts', () => {
  it('takes bytes from the map, else the file, else the preview, and leaves out and lists the rest', () => {
    const m = message('m', {
      body: ['Hola', ''],
      quote: { from: 'Ana <a@x>', at: 'ayer', text: 'viejo', subject: 's' },
      attachments: [
        { id: 'a1', name: 'map.pdf', mime: 'application/pdf', size: 1, kind: 'pdf' },
        { id: 'a2', name: 'file.txt', mime: 'text/plain', size: 1, kind: 'doc', file: 'data:text/plain;base64,RklMRQ==' },
        { id: 'a3', name: 'prev.png', mime: 'image/png', size: 1, kind: 'image', preview: 'data:image/png;base64,UFJF' },
        { id: 'a4', name: 'server.zip', mime: 'application/zip', size: 1, kind: 'archive' },
      ],
    });
    const bytes = new Map([['a1', 'TUFQ']]);
    const out = toExportMessage(m, bytes);
    expect(out.attachments.map((a) => [a.name, a.dataBase64])).toEqual([
      ['map.pdf', 'TUFQ'],
      ['file.txt', 'RklMRQ=='],
      ['prev.png', 'UFJF'],
    ]);
    expect(out.text).toBe('Hola\n\n— Ana <a@x>, ayer:\nviejo');
    expect(attachmentsWithoutBytes(m.attachments, bytes).map((a) => a.name)).toEqual(['prev.png', 'server.zip']);
  });

  it("keeps a saved draft's whole text as one paragraph and gives it back on reopening", () => {
    const mailbox = mailboxWith([]);
    const d = draft({
      body: 'uno\n\ndos',
      cc: 'Ana <ana@x.test>',
      attachments: [{ name: 'a.txt', size: 1, kind: 'doc', mime: 'text/plain', data: 'data:text/plain;base64,QQ==' }],
    });
    const saved = saveDraftMessage(mailbox, d, NOW);
    const m = saved.messages[0];
    expect([m.folder, m.body, m.id]).toEqual(['drafts', ['uno\n\ndos'], `draft-${NOW.getTime()}`]);
    const back = draftFromMessage(m);
    expect([back.body, back.cc, back.to, back.attachments[0].data, back.attachments[0].sourceId]).toEqual([
      'uno\n\ndos',
      'ana@x.test',
      'bea@example.test',
      'data:text/plain;base64,QQ==',
      `att-${m.id}-0`,
    ]);
    expect(saveDraftMessage(mailbox, emptyDraft('acc-1'), NOW)).toBe(mailbox);
  });

  it('names export files by local date and time', () => {
    expect(exportBaseName(NOW)).toBe('pelmora-2026-03-05-0907');
  });

  it('writes names trimmed and omits blank ones', () => {
    const m = message('m', { from: person('me@x.test', '  Yo  '), to: [person('b@x.test', ' ')] });
    const out = toExportMessage(m);
    expect([out.from, out.to]).toEqual([{ name: 'Yo', email: 'me@x.test' }, [{ email: 'b@x.test' }]]);
  });
});
