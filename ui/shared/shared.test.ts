import { parseAddressList } from './addresses';
import { firstTextParagraph, htmlPart, splitCidTokens } from './body';
import { upsertContact, withoutContact, appendContactIfNew } from './contacts';
import { fnvHex, fnvHex64 } from './fnv';
import { importKey, importedMessageId } from './importId';
import { cleanMailboxFromFile, safeColour, safeDataUrl } from './safe';
import { applySignature, stripSignature } from './signature';
import { mailboxWith, message } from '../model/testkit';
import type { Signature } from '../model/types';

describe('hashes', () => {
  it('gives 8 and 16 hex digits', () => {
    expect(fnvHex('a')).toBe('e40c292c');
    expect(fnvHex('')).toBe('811c9dc5');
    // Reference 64-bit FNV-1a values.
    expect(fnvHex64('')).toBe('cbf29ce484222325');
    expect(fnvHex64('a')).toBe('af63dc4c8601ec8c');
  });
});

describe('import ids', () => {
  it('extends a clashing id and still finds re-imported duplicates', () => {
    const key = importKey({ file: 'A.mbox', index: 0 }, ' <X@Y> ');
    expect(key).toBe('id:<x@y>');
    const short = `import-${fnvHex(key)}`;
    const other = message(short, { remoteMessageId: 'someone-else@z' });
    const same = message(short, { remoteMessageId: '<x@y>' });
    expect(importedMessageId(key, () => undefined)).toBe(short);
    expect(importedMessageId(key, (id) => (id === short ? same : undefined))).toBe(short);
    expect(importedMessageId(key, (id) => (id === short ? other : undefined))).toBe(`import-${fnvHex64(key)}`);
    expect(importedMessageId(importKey({ file: 'A.mbox', index: 3 }, ''), () => message('x'))).toMatch(/^import-[0-9a-f]{8}$/);
  });
});

describe('addresses', () => {
  it('reads names, brackets and drops bad or repeated ones', () => {
    const people = parseAddressList(' "Ana B" <ana@x.com>; bob@y.org,, ANA@x.com, bad, a b@c.d, x@y@z ');
    expect(people.map((p) => [p.id, p.name, p.email])).toEqual([
      ['c-ana@x.com', 'Ana B', 'ana@x.com'],
      ['c-bob@y.org', 'bob', 'bob@y.org'],
    ]);
  });
});

describe('body', () => {
  it('splits tokens, finds the first text and renders html', () => {
    expect(splitCidTokens('a[cid:img-1]b')).toEqual([
      { kind: 'text', text: 'a' },
      { kind: 'image', id: 'img-1' },
      { kind: 'text', text: 'b' },
    ]);
    expect(firstTextParagraph('[cid:img-1]\n\n  hola  ')).toBe('hola');
    const html = htmlPart('es', {
      body: 'x < y\n\n[cid:img-1]',
      inline: [{ id: 'img-1', name: 'a"b', mime: 'image/png', size: 1, data: 'data:,', width: 50 }],
      quote: { text: 'old', from: 'Ana', at: 'ayer', subject: 's' },
    });
    expect(html!.html).toContain('<p>x &lt; y</p>\n<p><img src="cid:img-1" alt="a&quot;b" style="max-width:50%;height:auto"></p>');
    expect(html!.html).toContain('Ana — ayer — escribió:');
    expect(htmlPart('en', { body: '  ', inline: [] })).toBeUndefined();
  });
});

describe('signatures', () => {
  const sig: Signature = { id: 's', name: 's', body: 'Ana', isDefault: true, appendOnReply: false };
  it('appends, keeps and strips blocks', () => {
    expect(applySignature('Hola', sig, 'new')).toBe('Hola\n\n-- \nAna');
    expect(applySignature('Hola\n\n-- \nAna', sig, 'new')).toBe('Hola\n\n-- \nAna');
    expect(applySignature('Hola\n\n-- \nAna', sig, 'reply')).toBe('Hola');
    expect(applySignature('', { ...sig, appendOnReply: true }, 'reply')).toBe('-- \nAna');
    const quoted = 'Hola\n\n— Bea <bea@x.com> escribió:\nold';
    expect(applySignature(quoted, { ...sig, appendOnReply: true }, 'reply')).toBe('Hola\n\n-- \nAna\n\n— Bea <bea@x.com> escribió:\nold');
    expect(stripSignature('a\n-- \nsig\n\nafter')).toBe('a\n\nafter');
    expect(stripSignature('a\n--\nmine\n\nafter')).toBe('a\n\nafter');
  });
});

describe('contacts', () => {
  const now = new Date('2026-01-01T00:00:00.000Z');
  it('adds, updates by folded address and merges an edit into the holder of the address', () => {
    const first = upsertContact([], { email: 'José <JOSE@x.com>', name: 'José' }, now)!;
    expect(first.contact).toMatchObject({ id: 'c-jose@x.com', email: 'JOSE@x.com', name: 'José' });
    const again = upsertContact(first.contacts, { email: 'jose@x.com', name: 'Pepe', company: ' ACME ' }, now)!;
    expect(again.contacts).toHaveLength(1);
    expect(again).toMatchObject({ created: false, renamed: true, contact: { name: 'Pepe', company: 'ACME' } });
    const b = upsertContact(again.contacts, { email: 'b@x.com', name: 'B' }, now)!;
    const merged = upsertContact(b.contacts, { id: 'c-b@x.com', email: 'jose@x.com', name: 'B' }, now)!;
    expect(merged.contacts.map((c) => c.id)).toEqual(['c-jose@x.com']);
    expect(upsertContact([], { email: 'nope' }, now)).toBeNull();
    expect(withoutContact(merged.contacts, 'JOSE@x.com').removed?.id).toBe('c-jose@x.com');
    expect(withoutContact(merged.contacts, 'zz').removed).toBeNull();
    expect(appendContactIfNew(merged.contacts, merged.contacts[0])).toHaveLength(1);
  });
});

describe('values from files', () => {
  it.each([
    ['#abc', true],
    ['#a1b2c3', true],
    ['var(--brass)', true],
    ['red', false],
    ['url(x)', false],
    ['#abc;background:url(x)', false],
    ['var(--x);color:red', false],
  ])('colour %s → %s', (value, ok) => {
    expect(safeColour(value) !== undefined).toBe(ok);
  });

  it.each([
    ['data:image/png;base64,AAAA', true],
    ['data:text/plain,hola', true],
    ['javascript:alert(1)', false],
    ['https://x/y.png', false],
    ['data:', false],
  ])('data URL %s → %s', (value, ok) => {
    expect(safeDataUrl(value) !== undefined).toBe(ok);
  });

  it('drops unsafe fields from a mailbox', () => {
    const mb = mailboxWith([
      message('m', {
        attachments: [{ id: 'a', name: 'a', mime: 'a', size: 1, kind: 'image', preview: 'javascript:x', file: 'data:a/b;base64,AA' }],
        inline: [{ id: 'i', name: 'i', mime: 'image/png', size: 1, data: 'http://tracker/x.png' }],
      }),
    ]);
    const dirty = {
      ...mb,
      labels: [{ id: 'l', name: 'L', color: 'expression(alert(1))' }],
      settings: { ...mb.settings, chromeColor: 'red', calendarHolidayColor: 'url(x)' },
    };
    const clean = cleanMailboxFromFile(dirty);
    expect(clean.labels[0].color).toBe('var(--airmail)');
    expect(clean.messages[0].attachments[0]).not.toHaveProperty('preview');
    expect(clean.messages[0].attachments[0].file).toBe('data:a/b;base64,AA');
    expect(clean.messages[0].inline).toEqual([]);
    expect(clean.settings.chromeColor).toBe('');
    expect(clean.settings.calendarHolidayColor).toBe('#b23a48');
  });
});
