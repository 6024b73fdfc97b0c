import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { areas as textAreas } from './areas';
import { es as coreEs } from './es';
import { countedKey, countedText, dictionaries, fillText, lookupText } from './lookup';

const es = dictionaries.es;
const en = dictionaries.en;
const placeholders = (text: string) => (text.match(/(?<!\{)\{(\w+)\}(?!\})/g) ?? []).slice().sort();

// Names, units and codes that read the same in both languages.
const sameInBothLanguages = new Set([
  'app.name',
  'compose.cc',
  'mail.dispatch.reply',
  'contacts.exportVcard',
  'contacts.exportCsv',
  'contacts.exportJson',
  'contacts.suffixPlaceholder',
  'settings.theme.light',
  'settings.theme.dark',
  'settings.colorsSample',
  'settings.scanEngine.clamav',
  'account.security.tls',
  'account.security.starttls',
  'trash.emberDays',
  'lock.pin',
  'lock.pinPlaceholder',
  'weather.windUnit',
  'settings.calendarSkin.clasico',
]);

describe('the two dictionaries', () => {
  it('hold the same keys, none lost from the core set', () => {
    expect(Object.keys(es).length).toBeGreaterThanOrEqual(1761);
    expect(Object.keys(en).sort()).toEqual(Object.keys(es).sort());
  });

  it('let no area redefine a key another area or the core already holds', () => {
    const seen = new Map<string, string>();
    const clashes: string[] = [];
    const sources: [string, Readonly<Record<string, string>>][] = [
      ['core', coreEs],
      ...Object.entries(textAreas).map(([name, a]) => [name, a.es] as [string, Readonly<Record<string, string>>]),
    ];
    for (const [name, dictionary] of sources)
      for (const key of Object.keys(dictionary)) {
        if (seen.has(key)) clashes.push(`${key}: ${seen.get(key)} and ${name}`);
        seen.set(key, name);
      }
    expect(clashes).toEqual([]);
  });

  it('give every key the same placeholders in both languages, each at most once', () => {
    const mismatched = Object.keys(es).filter((k) => placeholders(es[k]).join() !== placeholders(en[k]).join());
    expect(mismatched).toEqual([]);
    const repeated = Object.entries({ ...es })
      .concat(Object.entries(en))
      .filter(([, text]) => new Set(placeholders(text)).size !== placeholders(text).length);
    expect(repeated).toEqual([]);
  });

  it('never leave a text empty, equal to its key, or the same in English as in Spanish outside the allow-list', () => {
    const empty = Object.keys(es).filter((k) => !es[k].trim() || !en[k].trim());
    const keyAsText = Object.keys(es).filter((k) => es[k] === k || en[k] === k);
    const same = Object.keys(es).filter((k) => es[k] === en[k] && !sameInBothLanguages.has(k));
    expect({ empty, keyAsText, same }).toEqual({ empty: [], keyAsText: [], same: [] });
  });

  // A "One" key pairs with its "Many" key, or with the plain key that holds the plural.
  it('pair every counted "One" key with a "Many" key', () => {
    const lonely = Object.keys(es).filter(
      (k) =>
        k.endsWith('One') &&
        es[k.replace(/One$/, 'Many')] === undefined &&
        es[k.replace(/One$/, '')] === undefined &&
        !['calendar.eventOne', 'mail.attachmentOne'].includes(k),
    );
    expect(lonely).toEqual([]);
  });

  // A plural needs its singular: "xMany" goes with "xOne", or with the plain "x" that holds it.
  // The selection menu's entries only ever count two or more messages.
  it('pair every "Many" key with its singular in both dictionaries', () => {
    const onlyPlural = new Set(['archive', 'snooze', 'markRead', 'markUnread', 'star', 'unstar', 'delete', 'burn'].map((verb) => `menu.${verb}Many`));
    const unpaired = (dictionary: Readonly<Record<string, string>>) =>
      Object.keys(dictionary).filter(
        (k) =>
          k.endsWith('Many') && !onlyPlural.has(k) && dictionary[k.replace(/Many$/, 'One')] === undefined && dictionary[k.replace(/Many$/, '')] === undefined,
      );
    expect({ es: unpaired(es), en: unpaired(en) }).toEqual({ es: [], en: [] });
  });

  it('keep the telling texts exactly', () => {
    const rows: [string, string, string][] = [
      [
        'transport.refreshFailedHint',
        'El origen no contestó. Probá de nuevo cuando haya conexión.',
        'The source did not answer. Try again when there is a connection.',
      ],
      ['alert.title', 'El buzón «{account}» dejó de entrar', '“{account}” stopped getting in'],
      ['lock.hint', 'Poné tu PIN para ver el correo.', 'Enter your PIN to see your mail.'],
      ['compose.sendFailed.busy', 'Ya se está intentando mandar.', 'It is already being sent.'],
      ['account.test.okAll', 'El buzón entró y salió', 'The mailbox came in and went out'],
      ['transport.simulated', 'Origen simulado', 'Simulated source'],
      ['window.trayCompose', 'Escribir un correo', 'Write a message'],
    ];
    for (const [key, spanish, english] of rows) {
      expect([key, lookupText('es', key), lookupText('en', key)]).toEqual([key, spanish, english]);
    }
  });
});

describe('lookups', () => {
  it('show a missing key as the key itself in both languages, with no fallback', () => {
    expect(lookupText('es', 'nope.missing')).toBe('nope.missing');
    expect(lookupText('en', 'nope.missing')).toBe('nope.missing');
  });

  it('read an unknown language as Spanish', () => {
    expect(lookupText('fr', 'common.cancel')).toBe('Cancelar');
  });

  it('fill each placeholder once and keep unfilled braces', () => {
    expect(fillText(lookupText('es', 'sync.progress'), { done: 3, total: 12 })).toBe('3 de 12 carpetas');
    expect(fillText(lookupText('en', 'sync.progress'), { done: 3, total: 12 })).toBe('3 of 12 folders');
    expect(fillText('{a} {b}', { a: '{b}' })).toBe('{b} {b}');
    expect(fillText('{n} de {total}', { n: 2 })).toBe('2 de {total}');
  });

  it.each([
    [1, 'es', '«Boletines» tocó 1 correo'],
    [3, 'es', '«Boletines» tocó 3 correos'],
    [0, 'es', 'Ningún correo del buzón coincide con la regla'],
    [0, 'en', 'No message in the mailbox matches the rule'],
  ])('counts %i in %s', (n, language, text) => {
    expect(countedText(language, 'rules.applied', n, { name: 'Boletines' })).toBe(text);
  });

  it('uses "Many" with 0 where no "None" exists', () => {
    expect(countedText('es', 'trash.burned', 0)).toBe('0 sobres quemados');
  });

  // Families come as One/Many, a plain singular with Many, or a plain plural with One.
  it.each([
    ['rules.applied', 1, 'rules.appliedOne'],
    ['rules.applied', 2, 'rules.appliedMany'],
    ['rules.applied', 0, 'rules.appliedNone'],
    ['box.news', 1, 'box.news'],
    ['box.news', 2, 'box.newsMany'],
    ['contacts.count', 1, 'contacts.countOne'],
    ['contacts.count', 0, 'contacts.count'],
    ['contacts.count', 2, 'contacts.count'],
  ])('picks for %s with %i the key %s', (base, n, key) => {
    expect(countedKey(base, n)).toBe(key);
  });
});

// Every literal key the code looks up must exist.
const ui = resolve(__dirname, '..');
const skip = new Set(['node_modules', 'dist', 'e2e', 'i18n']);
function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return skip.has(name) ? [] : sources(full);
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [full] : [];
  });
}

const areas = new Set(Object.keys(es).map((k) => k.split('.')[0]));

/** Dotted literals of a known area that are not in the dictionary (counted bases pass through "One"). */
function unknownKeysIn(text: string): { unknown: string[]; seen: number } {
  const unknown: string[] = [];
  let seen = 0;
  for (const m of text.matchAll(/['"]([a-z][A-Za-z]*(?:\.[\w-]+)+)['"]/g)) {
    const key = m[1];
    if (!areas.has(key.split('.')[0]) || key.endsWith('.')) continue;
    if (/\.(ts|tsx|js|json|db|png|svg|css|txt|eml|mbox)$/.test(key)) continue;
    seen++;
    if (es[key] === undefined && es[`${key}One`] === undefined) unknown.push(key);
  }
  return { unknown, seen };
}

describe('keys used in code', () => {
  it('the scan finds a missing key and accepts counted bases', () => {
    const sample = "t('mail.trashed'); countedText(l, 'trash.burned', n); t('mail.nothingLikeThis'); x('pelmora.mailbox.v1')";
    expect(unknownKeysIn(sample)).toEqual({ unknown: ['mail.nothingLikeThis'], seen: 3 });
  });

  it('all exist in the dictionaries', () => {
    const missing = sources(ui).flatMap((file) => unknownKeysIn(readFileSync(file, 'utf8')).unknown.map((key) => `${file.slice(ui.length + 1)}: ${key}`));
    expect(missing).toEqual([]);
  });
});
