import { describe, expect, it } from 'vitest';
import type { Contact } from '../../model/types';
import { mergeImportedContacts } from '../../shared/contacts';
import { exportContacts, importContactsText } from './contactsFiles';
import { writeCsv } from './csvWrite';
import { contactsFromCsv, csvDelimiter } from './csvRead';
import { readLdif } from './ldif';
import { readVcards } from './vcardRead';
import { foldVcardLine, writeVcards } from './vcardWrite';

const NOW = new Date(2026, 2, 5, 9, 7);
const ana: Contact = { id: 'c-ana@x.test', name: 'Ana María Ruiz', email: 'ana@x.test', hue: 10 };
const full: Contact = {
  id: 'c-leo@x.test',
  name: 'Leo Paz',
  email: 'leo@x.test',
  hue: 30,
  firstName: 'Leo',
  lastName: 'Paz',
  phones: [
    { label: 'Casa', number: '111' },
    { label: 'Móvil', number: '222' },
  ],
  company: 'ACME; S.A.',
  department: 'Ventas',
  jobTitle: 'Jefe',
  addresses: [{ label: 'Casa', street: 'Calle 1', city: 'Lima', region: 'Lima', postalCode: '15001', country: 'Perú' }],
  website: 'https://leo.test',
  birthday: '1980-05-01',
  notes: 'Dice "hola",\ny se va',
  categories: ['Amigos', 'Trabajo'],
  emails: [{ label: 'Otro', email: 'leo2@x.test' }],
};

describe('the vCard writer', () => {
  it('writes N from the name split at its last space, escapes values and ends every line with CRLF', () => {
    const text = writeVcards([{ ...ana, notes: 'línea 1\nfin, punto; y \\' }]);
    expect(text).toBe(
      [
        'BEGIN:VCARD',
        'VERSION:3.0',
        'N:Ruiz;Ana María;;;',
        'FN:Ana María Ruiz',
        'EMAIL;TYPE=INTERNET:ana@x.test',
        'NOTE:línea 1\\nfin\\, punto\\; y \\\\',
        'END:VCARD',
        '',
      ].join('\r\n'),
    );
    expect(readVcards(text)[0].notes).toBe('línea 1\nfin, punto; y \\');
    expect(writeVcards([])).toBe('');
  });

  it('writes further addresses, phones, postal addresses and the photo with their types', () => {
    const text = writeVcards([{ ...full, favorite: true, photo: 'data:image/png;base64,AAAA' }]);
    expect(text).toContain('ORG:ACME\\; S.A.;Ventas\r\nTITLE:Jefe\r\nNOTE:Dice "hola"\\,\\ny se va\r\nCATEGORIES:Amigos,Trabajo\r\nX-PELMORN-FAVORITE:1\r\n');
    expect(text).toContain(
      'EMAIL;TYPE=OTRO:leo2@x.test\r\nTEL;TYPE=HOME:111\r\nTEL;TYPE=CELL:222\r\nADR;TYPE=HOME:;;Calle 1;Lima;Lima;15001;Perú\r\nPHOTO;ENCODING=b;TYPE=PNG:AAAA\r\nEND:VCARD',
    );
  });

  it('folds lines at 75 bytes between characters, the leading space counted', () => {
    const line = `NOTE:${'ñ'.repeat(60)}`;
    const folded = foldVcardLine(line);
    const pieces = folded.split('\r\n');
    expect(pieces.length).toBeGreaterThan(1);
    for (const piece of pieces) expect(new TextEncoder().encode(piece).length).toBeLessThanOrEqual(75);
    expect(pieces.slice(1).every((p) => p.startsWith(' '))).toBe(true);
    expect(pieces.map((p, i) => (i ? p.slice(1) : p)).join('')).toBe(line);
    expect(foldVcardLine('x'.repeat(75))).toBe('x'.repeat(75));
  });

  it('reads back what it wrote, long lines and all', () => {
    const contact = { ...full, notes: 'n'.repeat(200) };
    const [back] = readVcards(writeVcards([contact]));
    expect(back).toMatchObject({
      name: 'Leo Paz',
      company: 'ACME; S.A.',
      notes: 'n'.repeat(200),
      emails: contact.emails,
      addresses: [{ ...contact.addresses![0] }],
    });
  });
});

describe('the CSV writer', () => {
  it('writes the mark, the 23 columns and quotes only what needs it', () => {
    const text = writeCsv([ana, full]);
    const lines = text.split('\r\n');
    expect(
      text.startsWith('\uFEFFFirst Name,Last Name,E-mail Address,Middle Name,Title,Suffix,Nickname,E-mail 2 Address,Mobile Phone,Business Phone,Company,'),
    ).toBe(true);
    expect(lines[0].split(',')).toHaveLength(23);
    expect(lines[1]).toBe('Ana María,Ruiz,ana@x.test' + ','.repeat(20));
    expect(lines[2]).toBe(
      'Leo,Paz,leo@x.test,,,,,leo2@x.test,222,111,ACME; S.A.,Jefe,Ventas,,Calle 1,Lima,Lima,15001,Perú,https://leo.test,1980-05-01,"Dice ""hola"",\ny se va","Amigos, Trabajo"',
    );
    expect(text.endsWith('\r\n')).toBe(true);
  });

  it('reads its own export back, losing only the second address and the country', () => {
    const [back] = contactsFromCsv(writeCsv([full]));
    expect(back).toMatchObject({
      name: 'Leo Paz',
      email: 'leo@x.test',
      company: 'ACME; S.A.',
      department: 'Ventas',
      jobTitle: 'Jefe',
      website: full.website,
      birthday: full.birthday,
      notes: full.notes,
      categories: full.categories,
    });
    expect(back.phones?.map((p) => p.number)).toEqual(['222', '111']);
    expect(back.addresses).toEqual([{ label: 'Trabajo', street: 'Calle 1', city: 'Lima', region: 'Lima', postalCode: '15001' }]);
    expect(back.emails).toBeUndefined();
  });
});

describe('the CSV reader', () => {
  it.each([
    ['a,b;c\n', ','],
    ['a;b;c,d\n', ';'],
    ['a\tb\tc,d\n', '\t'],
    ['"x;y;z",b\n1;2;3', ','],
  ])('takes the delimiter of %j from its header line', (text, delimiter) => {
    expect(csvDelimiter(text)).toBe(delimiter);
  });

  it('keeps commas inside a tab-separated cell and semicolons inside a comma-separated one', () => {
    expect(contactsFromCsv('Name\tE-mail Address\tNotes\nBo Li\tbo@li.test\tuno, dos\n')[0]).toMatchObject({ name: 'Bo Li', notes: 'uno, dos' });
    expect(contactsFromCsv('Name,Email,Notes\nBo Li,bo@li.test,uno; dos\n')[0]).toMatchObject({ notes: 'uno; dos' });
  });

  it('reads the first three columns when no header names an address, and merges rows only by a named column', () => {
    expect(contactsFromCsv('a,b,c\nAna,Ruiz,ana@r.test\nX,Y,no-address\n').map((c) => [c.name, c.email])).toEqual([['Ana Ruiz', 'ana@r.test']]);
    expect(contactsFromCsv('Email\nA@b.test\na@B.test\n')).toHaveLength(1);
  });
});

describe('files that cannot be read', () => {
  it.each([
    ['empty.vcf', '   '],
    ['x.vcf', 'BEGIN:VCARD\nFN:Nobody\nEND:VCARD\n'],
    ['x.txt', 'just words'],
    ['x.json', '{"broken'],
    ['x.ldif', 'dn: cn=a\ncn: a\n'],
  ])('%s gives no contacts and no format', (name, text) => {
    const result = importContactsText(name, text);
    expect([result.contacts, result.format]).toEqual([[], null]);
  });

  it('reports a file of cards without address as one skipped', () => {
    expect(importContactsText('x.vcf', 'BEGIN:VCARD\nFN:Nobody\nEND:VCARD\n').skipped).toBe(1);
  });

  it('keeps a photo only when it is a data URL of an image', () => {
    const card = (photo: string) => `BEGIN:VCARD\nVERSION:3.0\nEMAIL:p@q.test\nPHOTO:${photo}\nEND:VCARD\n`;
    expect(readVcards(card('data:text/html;base64,PHNjcmlwdD4='))[0].photo).toBeUndefined();
    expect(readVcards(card('https://x.invalid/a.png'))[0].photo).toBeUndefined();
    expect(readVcards(card('not base64 at all!'))[0].photo).toBeUndefined();
    expect(readVcards(card('data:image/gif;base64,R0lG'))[0].photo).toBe('data:image/gif;base64,R0lG');
    const own = JSON.stringify({ format: 'pelmora.contacts', version: 1, contacts: [{ email: 'p@q.test', photo: 'javascript:alert(1)' }] });
    expect(importContactsText('c.json', own).contacts[0].photo).toBeUndefined();
  });

  it('keeps a name written with two colons in LDIF when its base64 is not UTF-8 out of the picture', () => {
    expect(readLdif('dn: x\ncn:: /w==\nmail: a@b.test\n')[0].name).toBe('a@b.test');
  });
});

describe('the own JSON', () => {
  it('round-trips unchanged and counts nothing as added on re-import', () => {
    const book = [full, { ...ana, photo: 'data:image/png;base64,AAAA', updatedAt: '2026-01-01T00:00:00.000Z', favorite: true as const }];
    const file = exportContacts('json', book, NOW);
    expect(file).toMatchObject({ name: 'contactos-2026-03-05.json', mime: 'application/json' });
    expect(JSON.parse(file.contents)).toMatchObject({ format: 'pelmora.contacts', version: 1, exportedAt: NOW.toISOString() });
    expect(file.contents.endsWith('}\n')).toBe(true);
    const read = importContactsText(file.name, file.contents);
    expect(read.contacts).toEqual(book);
    expect(mergeImportedContacts(book, read.contacts)).toMatchObject({ contacts: book, added: 0, updated: 0 });
  });

  it('names the three files by the local date', () => {
    expect(['vcard', 'csv'].map((f) => exportContacts(f as 'vcard' | 'csv', [], NOW).name)).toEqual(['contactos-2026-03-05.vcf', 'contactos-2026-03-05.csv']);
  });
});

describe('long folded values', () => {
  const base64 = (n: number) => {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    return Array.from({ length: n }, (_, i) => alphabet[(i * 7 + (i >> 5)) % 64]).join('');
  };
  const fold = (line: string, width: number, lead: string) => {
    const pieces: string[] = [];
    for (let i = 0; i < line.length; i += width) pieces.push((i ? lead : '') + line.slice(i, i + width));
    return pieces.join('\r\n');
  };

  it.each([
    ['3.0 with a space', (b: string) => fold(`PHOTO;ENCODING=b;TYPE=JPEG:${b}`, 74, ' ')],
    ['2.1 with a tab', (b: string) => fold(`PHOTO;ENCODING=BASE64;TYPE=PNG:${b}`, 74, '\t')],
  ])('reads a photo of 760 KB folded in %s whole', (_, line) => {
    const bytes = base64(760_000);
    const [contact] = readVcards(`BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:p@q.test\r\n${line(bytes)}\r\nEND:VCARD\r\n`);
    expect(contact.photo?.endsWith(`;base64,${bytes}`)).toBe(true);
  });

  it.each([
    ['soft breaks on every line', 'NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:' + 'caf=C3=A9 =\r\n'.repeat(3_000) + 'fin', 'café '.repeat(3_000) + 'fin'],
    ['a soft break before an empty line, which ends the value', 'NOTE;QUOTED-PRINTABLE:a=\r\n\r\nb', 'a'],
    ['a soft break and a fold', 'NOTE;QUOTED-PRINTABLE:uno=\r\n dos', 'uno dos'],
    ['a head folded before its colon', 'NO\r\n TE;QUOTED-PRINTABLE:x=\r\ny', 'xy'],
    ['"=" on lines of their own', 'NOTE;QUOTED-PRINTABLE:a=\r\n=\r\n=\r\nb', 'ab'],
    ['an "=" ending a value that is not quoted-printable', 'NOTE:a=\r\nEMAIL:z@q.test', 'a='],
    [
      'a character outside the first plane written as itself beside one escaped',
      'NOTE;QUOTED-PRINTABLE:hola =F0=9F=99=82 y \u{1F642}',
      'hola \u{1F642} y \u{1F642}',
    ],
    ['an "=" not followed by two hex digits, kept as written', 'NOTE;QUOTED-PRINTABLE:a=G1 b=4', 'a=G1 b=4'],
    ['lines ended by a lone carriage return', 'NOTE;QUOTED-PRINTABLE:uno=\rdos=\r tres', 'unodos tres'],
  ])('reads quoted-printable with %s', (_, line, notes) => {
    // 3.0 writers use it too, though that version has no such encoding
    for (const version of ['2.1', '3.0']) {
      const [contact] = readVcards(`BEGIN:VCARD\r\nVERSION:${version}\r\nEMAIL:p@q.test\r\n${line}\r\nEND:VCARD\r\n`);
      expect([version, contact.notes]).toEqual([version, notes]);
    }
  });

  it.each([
    ['a value folded onto lines starting with a space', 'dn: cn=a\nmail: a@b.test\ndescription: uno\n  dos\n tres\n', { notes: 'uno dostres' }],
    ['CRLF line ends and a byte-order mark', '\uFEFFdn: cn=a\r\nmail: a@b.test\r\ncn: Ana\r\n', { name: 'Ana' }],
    [
      'categories cut at commas, trimmed, empty ones left out',
      'dn: cn=a\nmail: a@b.test\ncategory: uno, ,dos\ncategory: tres\n',
      { categories: ['uno', 'dos', 'tres'] },
    ],
    [
      'an empty line ending the record, what follows it read only after the next dn',
      'dn: cn=a\nmail: a@b.test\n\ncn: Nobody\n more\ndn: cn=b\nmail: b@b.test\n',
      { name: 'a@b.test' },
    ],
    ['a folded attribute name and the first non-empty value kept', 'dn: cn=a\nma\n il: a@b.test\ncn:\ncn: Bo\n', { email: 'a@b.test', name: 'Bo' }],
  ])('reads LDIF with %s', (_, text, fields) => {
    expect(readLdif(text)[0]).toMatchObject(fields);
  });

  it('keeps every value of an LDIF attribute repeated ten thousand times, in order', () => {
    const categories = Array.from({ length: 10_000 }, (_, i) => `category: c${i}`).join('\n');
    const [contact] = readLdif(`dn: cn=a\nmail: a@b.test\n${categories}\n`);
    expect(contact.categories).toHaveLength(10_000);
    expect(contact.categories?.slice(0, 2)).toEqual(['c0', 'c1']);
    expect(contact.categories?.at(-1)).toBe('c9999');
  });
});
