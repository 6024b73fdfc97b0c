// The places that put a count into a text read it in the singular for 1 and in the plural
// for 2, in both languages.
import { alertLine, syncText } from '../app/chrome/texts';
import { importProgressText } from '../import/texts';
import { mailboxWith } from '../model/testkit';
import { importOutcome, restoredToast } from '../settings/data/outcomes';
import { settingsSections } from '../settings/sectionTable';
import { translatorFor, type Language } from './index';

const imported = { added: 3, skipped: 0, boxes: 0, files: 1, problems: [] };
const accounts = [{ id: 'a', name: 'Casa', email: 'casa@x.test' }];
const alerts = (n: number) => Array.from({ length: n }, (_, i) => ({ accountId: i ? `other-${i}` : 'a', code: 'auth', when: 'fetch' }));
const palette = (n: number) => {
  const box = mailboxWith([]);
  return { ...box, settings: { ...box.settings, palette: { chrome: Array.from({ length: n }, () => '#102030') } } };
};

const i18n = (language: Language) => ({ t: translatorFor(language), language });

type Place = (n: number, language: Language) => string;
const places: Record<string, Place> = {
  'import: added': (n, l) => importOutcome({ ...imported, added: n }, undefined, i18n(l))!.description!,
  'import: skipped': (n, l) => importOutcome({ ...imported, skipped: n }, undefined, i18n(l))!.description!.split(' · ')[1],
  'import: boxes': (n, l) => importOutcome({ ...imported, boxes: n }, undefined, i18n(l))!.description!.split(' · ')[1],
  'restore: cached': (n, l) => restoredToast({ messages: 4, accounts: 2, cached: n }, i18n(l)).description!.split(' · ')[2],
  'import progress: read': (n, l) => importProgressText({ file: 'a.mbox', read: n, total: null, fileIndex: 0, files: 1 }, l),
  'import progress: total': (n, l) => importProgressText({ file: 'a.eml', read: 0, total: n, fileIndex: 0, files: 1 }, l),
  'alert bar: the others': (n, l) => alertLine(alerts(n + 1), accounts, translatorFor(l))!.line.split(' · ')[3],
  'sync line: messages': (n, l) => syncText({ account: 'Casa', folderId: 'inbox', done: 0, total: 1, messages: n }, translatorFor(l)).line.split(' · ')[1],
  'settings: colours': (n, l) =>
    settingsSections({ mailbox: palette(n), accountId: '', theme: 'dark', pinSet: false }, translatorFor(l)).find((s) => s.id === 'colors')!.summary,
};

describe('counted texts where they are used', () => {
  it.each([
    ['import: added', 'es', '1 correo entró', '2 correos entraron'],
    ['import: added', 'en', '1 message came in', '2 messages came in'],
    ['import: skipped', 'es', '1 ya estaba', '2 ya estaban'],
    ['import: skipped', 'en', '1 was already there', '2 were already there'],
    ['import: boxes', 'es', '1 caja nueva', '2 cajas nuevas'],
    ['import: boxes', 'en', '1 new box', '2 new boxes'],
    ['restore: cached', 'es', '1 adjunto en la caché', '2 adjuntos en la caché'],
    ['restore: cached', 'en', '1 attachment cached', '2 attachments cached'],
    ['import progress: read', 'es', 'Leyendo a.mbox: 1 correo', 'Leyendo a.mbox: 2 correos'],
    ['import progress: read', 'en', 'Reading a.mbox: 1 message', 'Reading a.mbox: 2 messages'],
    ['import progress: total', 'es', 'Leyendo a.eml: 0 de 1 correo', 'Leyendo a.eml: 0 de 2 correos'],
    ['import progress: total', 'en', 'Reading a.eml: 0 of 1 message', 'Reading a.eml: 0 of 2 messages'],
    ['alert bar: the others', 'es', 'y 1 buzón más', 'y 2 buzones más'],
    ['alert bar: the others', 'en', 'and 1 more mailbox', 'and 2 more mailboxes'],
    ['sync line: messages', 'es', '1 mensaje', '2 mensajes'],
    ['sync line: messages', 'en', '1 message', '2 messages'],
    ['settings: colours', 'es', '1 color cambiado', '2 colores cambiados'],
    ['settings: colours', 'en', '1 colour changed', '2 colours changed'],
  ] as const)('%s in %s: %j, then %j', (place, language, one, two) => {
    expect([places[place](1, language), places[place](2, language)]).toEqual([one, two]);
  });
});
