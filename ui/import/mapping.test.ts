import { describe, expect, it } from 'vitest';
import { account, mailboxWith, message } from '../model/testkit';
import type { Box } from '../model/types';
import { fnvHex, fnvHex64 } from '../shared/fnv';
import { importedDataUrl, importedParagraphs, importedThreadId, mergeImportedMessages, messageFromImport } from './mapping';
import type { ImportedMessage } from './types';
import { importProblemKey, importProblemText, importProgressText } from './texts';
import { lookupText } from '../i18n/lookup';

const NOW = new Date('2026-03-18T10:00:00.000Z');

function imported(over: Partial<ImportedMessage> = {}): ImportedMessage {
  return {
    messageId: '<Hola@Example.test>',
    subject: 'Presupuesto',
    from: [{ name: 'Ana Gil', email: 'ana@example.test' }],
    to: [{ email: 'yo@example.test' }],
    cc: [],
    bcc: [],
    replyTo: [],
    date: '2026-01-02T08:00:00+00:00',
    text: 'Primera línea.\r\n\r\n\r\nSegunda  línea.',
    html: null,
    preview: '  Primera línea.  ',
    attachments: [],
    inline: [],
    ...over,
  };
}

const source = { file: 'Viejo.MBOX', index: 3 };
const make = (over: Partial<ImportedMessage> = {}, src = source) => messageFromImport(imported(over), { accountId: 'acc-1', source: src, now: NOW });

describe('messageFromImport', () => {
  it('maps a message read from a file into a read inbox message of the account', () => {
    const m = make();
    expect(m).toMatchObject({
      id: `import-${fnvHex('id:<hola@example.test>')}`,
      accountId: 'acc-1',
      subject: 'Presupuesto',
      preview: 'Primera línea.',
      body: ['Primera línea.', 'Segunda  línea.'],
      date: '2026-01-02T08:00:00+00:00',
      unread: false,
      starred: false,
      folder: 'inbox',
      labels: [],
      boardLane: 'pending',
      trackingBlocked: 0,
      isNewsletter: false,
      from: { id: 'c-ana@example.test', name: 'Ana Gil', email: 'ana@example.test' },
      to: [{ id: 'c-yo@example.test', name: 'yo', email: 'yo@example.test' }],
    });
    expect(m).not.toHaveProperty('replyTo');
    expect(m).not.toHaveProperty('html');
    expect(m).not.toHaveProperty('inline');
  });

  it.each([
    ['a Message-ID, in any case and with blanks', { messageId: '  <HOLA@example.test> ' }, `import-${fnvHex('id:<hola@example.test>')}`],
    ['no Message-ID: the file name in lower case and the position', { messageId: null }, `import-${fnvHex('pos:viejo.mbox#3')}`],
    ['a blank Message-ID counts as none', { messageId: '   ' }, `import-${fnvHex('pos:viejo.mbox#3')}`],
  ])('ids from %s', (_, over, id) => {
    expect(make(over).id).toBe(id);
  });

  it('falls back for what the file lacks', () => {
    const m = make({
      from: [{ name: 'x', email: '  ' }],
      subject: '  ',
      preview: '',
      text: null,
      html: '<p>Hola</p>',
      date: null,
      to: [{ email: '' }, { name: ' Bea ', email: ' bea@x.test ' }],
    });
    expect(m.from).toMatchObject({ email: 'sin-remitente@importado', name: 'sin-remitente' });
    expect(m.to).toEqual([expect.objectContaining({ name: 'Bea', email: 'bea@x.test', id: 'c-bea@x.test' })]);
    expect(m).toMatchObject({ subject: '', preview: '', body: ['<p>Hola</p>'], html: '<p>Hola</p>', date: NOW.toISOString() });
    expect(make({ text: '', preview: '' }).body).toEqual(['']);
    expect(make({ preview: '', text: Array.from({ length: 30 }, (_, i) => `w${i}`).join('\n') }).preview.split(' ')).toHaveLength(24);
  });

  it('threads replies and forwards with the message they answer', () => {
    const base = importedThreadId('acc-1', 'Pedido  de Marzo');
    expect(base).toBe(`th-import-${fnvHex('acc-1\u0000pedido de marzo')}`);
    for (const subject of ['RE: Pedido de marzo', 'Fwd: re[2]: pedido de MARZO', ' AW:RV: Reenviado: Pedido de marzo ']) {
      expect(importedThreadId('acc-1', subject)).toBe(base);
    }
    expect(importedThreadId('acc-1', '  ')).toBe(`th-import-${fnvHex('acc-1\u0000(sin asunto)')}`);
    expect(importedThreadId('acc-2', 'Pedido de marzo')).not.toBe(base);
  });

  it('carries attachments and inline pictures as data URLs and counts remote references', () => {
    const m = make({
      html: '<img src="https://t.example/p.gif"><img src="cid:logo">',
      attachments: [
        { name: ' factura.pdf ', mime: 'application/pdf', size: 10, dataBase64: 'QUJD\nREVG', cid: null },
        { name: '', mime: 'image/png', size: 3, dataBase64: 'iVBO', cid: null },
        { name: 'x.bin', mime: 'text/html,<script>', size: 1, dataBase64: 'AA==', cid: null },
      ],
      inline: [
        { name: '', mime: '', size: 4, dataBase64: 'R0lG', cid: ' logo ' },
        { name: 'b.png', mime: 'image/png', size: 1, dataBase64: 'AA==', cid: null },
      ],
    });
    expect(m.trackingBlocked).toBe(1);
    expect(m.attachments[0]).toEqual({
      id: `${m.id}-a0`,
      name: 'factura.pdf',
      mime: 'application/pdf',
      size: 10,
      kind: 'pdf',
      file: 'data:application/pdf;base64,QUJDREVG',
    });
    expect(m.attachments[1]).toMatchObject({ name: 'adjunto-2', kind: 'image', preview: 'data:image/png;base64,iVBO' });
    // A media type that would break out of the data URL is not written into it.
    expect(m.attachments[2].file).toBe('data:application/octet-stream;base64,AA==');
    expect(m.inline).toEqual([
      { id: 'logo', name: 'imagen-1', mime: 'image/png', size: 4, data: 'data:image/png;base64,R0lG' },
      { id: `${m.id}-i1`, name: 'b.png', mime: 'image/png', size: 1, data: 'data:image/png;base64,AA==' },
    ]);
  });

  it('gives a message whose short id another stored message holds the long id', () => {
    const short = `import-${fnvHex('id:<a@b>')}`;
    const stranger = message(short, { remoteMessageId: 'other@z' });
    const m = messageFromImport(imported({ messageId: '<a@b>' }), {
      accountId: 'acc-1',
      source,
      now: NOW,
      stored: (id) => (id === short ? stranger : undefined),
    });
    expect(m.id).toBe(`import-${fnvHex64('id:<a@b>')}`);
  });

  it('splits paragraphs at blank lines only', () => {
    expect(importedParagraphs('a\nb\r\n\r\nc\n\n\n\n  \n\nd  ')).toEqual(['a\nb', 'c', 'd']);
    expect(importedDataUrl(' image/png ', 'AA AA')).toBe('data:image/png;base64,AAAA');
  });
});

describe('mergeImportedMessages', () => {
  const box = (id: string, name: string): Box => ({ id, name, tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: NOW.toISOString() });
  const held = mailboxWith([message('old')], { accounts: [account('acc-1')], boxes: [box('box-1', 'Clientes')] });
  const item = (id: string, folder: string | null = null) => ({ message: message(id, { unread: false }), folder });

  it('files source folders into boxes, reusing one of the same name and making the others', () => {
    const out = mergeImportedMessages(
      held,
      [
        item('n1', ' clientes '),
        item('n2', 'Bandeja de entrada'),
        item('n3', 'BANDEJA DE ENTRADA'),
        item('n4', 'Bandeja de entrada / Clientes'),
        item('n5'),
        item('n6', '  '),
      ],
      { accountId: 'acc-1', now: NOW },
    );
    expect(out.tally).toEqual({ added: 6, skipped: 0 });
    expect(out.boxes.map((b) => [b.name, b.tone, b.accountId])).toEqual([
      ['Bandeja de entrada', 'kraft', 'acc-1'],
      ['Bandeja de entrada / Clientes', 'canela', 'acc-1'],
    ]);
    expect(out.mailbox.boxes!.map((b) => b.id)).toEqual(['box-1', 'box-2', 'box-3']);
    expect(out.mailbox.messages.map((m) => [m.id, m.folder, m.boxId])).toEqual([
      ['n1', 'box', 'box-1'],
      ['n2', 'box', 'box-2'],
      ['n3', 'box', 'box-2'],
      ['n4', 'box', 'box-3'],
      ['n5', 'inbox', undefined],
      ['n6', 'inbox', undefined],
      ['old', 'inbox', undefined],
    ]);
  });

  it('skips ids the mailbox holds and repeats within the import', () => {
    const out = mergeImportedMessages(held, [item('old'), item('n1'), item('n1')], { accountId: 'acc-1', now: NOW });
    expect(out.tally).toEqual({ added: 1, skipped: 2 });
    expect(out.mailbox.boxes).toBe(held.boxes);
  });

  it('answers the same mailbox when nothing is new', () => {
    const out = mergeImportedMessages(held, [item('old', 'Nueva')], { accountId: 'acc-1', now: NOW });
    expect(out).toEqual({ mailbox: held, tally: { added: 0, skipped: 1 }, boxes: [] });
    expect(out.mailbox).toBe(held);
    expect(mergeImportedMessages(held, [], { accountId: 'acc-1', now: NOW }).mailbox).toBe(held);
  });
});

describe('import texts', () => {
  it('words progress with separators, with or without a total', () => {
    expect(importProgressText({ file: 'a.pst', read: 1200, total: null, fileIndex: 1, files: 1 }, 'es')).toBe('Leyendo a.pst: 1.200 correos');
    expect(importProgressText({ file: 'a.mbox', read: 200, total: 4500, fileIndex: 1, files: 2 }, 'en')).toBe('Reading a.mbox: 200 of 4,500 messages');
  });

  it.each([
    [{ file: 'x.mbox.txt', code: 'unknown-format', detail: 'X.MBOX.TXT ' }, 'x.mbox.txt: no es un .mbox, ni un .eml, ni un .pst'],
    [{ file: 'a.eml', code: 'not-a-message', detail: 'los bytes no son un mensaje MIME' }, 'a.eml: no parece un mensaje · los bytes no son un mensaje MIME'],
    [{ file: 'b.eml', code: 'empty', detail: '' }, 'b.eml: está vacío'],
    [{ file: 'c.pst', code: 'something-new', detail: 'x' }, 'c.pst: no se pudo leer · x'],
  ])('words the problem of %o', (problem, text) => {
    expect(importProblemText(problem, lookupText('es', importProblemKey(problem.code)))).toBe(text);
  });
});
