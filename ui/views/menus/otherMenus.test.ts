import { dictionaries } from '../../i18n/lookup';
import { message } from '../../model/testkit';
import { mailbox, msg } from '../testing';
import { attachmentMenuItems } from './attachmentMenu';
import { boxMenuItems, folderMenuItems, messageMenuItems, selectionMenuItems } from './builders';
import { dayMenuItems, eventMenuItems, firstReminder, localDay, monthMenuItems } from './calendarMenus';
import { contactMenuItems } from './contactMenu';
import { exportName, toExportMessage } from './exportEml';
import { disableCommands, type MenuItem } from './types';

const ids = (items: MenuItem[]) => items.map((i) => i.id);
const seps = (items: MenuItem[]) => items.filter((i) => i.separatorBefore).map((i) => i.id);
const contact = { id: 'c-ana', name: 'Ana', email: 'ana@example.com' };

describe('contactMenuItems', () => {
  it('lists writing, finding, editing, copying, exporting and deleting', () => {
    const items = contactMenuItems({ contact });
    expect(ids(items)).toEqual(['compose-to', 'find-mails', 'edit-contact', 'copy-address', 'export-contact', 'delete-contact']);
    expect(seps(items)).toEqual(['edit-contact', 'delete-contact']);
    expect(items[0].command).toEqual({ kind: 'compose-to', email: 'ana@example.com' });
    expect(items[3].command).toEqual({ kind: 'copy-text', text: 'ana@example.com' });
    expect(items[4].submenu!.map((s) => [s.id, s.text, s.command])).toEqual([
      ['export-vcard', 'vCard (.vcf)', { kind: 'export-contact', id: 'c-ana', format: 'vcard' }],
      ['export-csv', 'CSV (.csv)', { kind: 'export-contact', id: 'c-ana', format: 'csv' }],
      ['export-json', 'JSON (.json)', { kind: 'export-contact', id: 'c-ana', format: 'json' }],
    ]);
    expect(items.at(-1)).toMatchObject({ danger: true, command: { kind: 'delete-contact', id: 'c-ana' } });
  });
});

describe('dayMenuItems and monthMenuItems', () => {
  const day = new Date(2026, 11, 24, 0, 0);
  const holiday = (id: string, date: string) => ({ id, date, name: `F ${id}`, countryCode: '' });

  it.each([
    ['no contacts, no holiday', undefined, [], ['new-event', 'add-holiday', 'zoom-day']],
    ['contacts, one holiday', [contact], [holiday('hol-1', '2026-12-24')], ['new-event', 'new-event-with', 'add-holiday', 'delete-holiday', 'zoom-day']],
    ['an empty contact list, a holiday on another day', [], [holiday('hol-1', '2026-12-25')], ['new-event', 'add-holiday', 'zoom-day']],
  ])('%s', (_n, contacts, holidays, expected) => {
    const items = dayMenuItems({ date: day, contacts, manualHolidays: holidays });
    expect(ids(items)).toEqual(expected);
    expect(items.at(-1)).toMatchObject({ id: 'zoom-day', separatorBefore: true, command: { kind: 'zoom-day', date: day.toISOString() } });
  });

  it('offers one holiday directly and several through a submenu', () => {
    const one = dayMenuItems({ date: day, manualHolidays: [holiday('hol-1', '2026-12-24')] }).find((i) => i.id === 'delete-holiday')!;
    expect(one).toMatchObject({ danger: true, command: { kind: 'delete-holiday', holidayId: 'hol-1' } });
    expect(one.submenu).toBeUndefined();
    const two = dayMenuItems({ date: day, manualHolidays: [holiday('hol-1', '2026-12-24'), holiday('hol-2', '2026-12-24')] }).find(
      (i) => i.id === 'delete-holiday',
    )!;
    expect(two.count).toBe(2);
    expect(two.submenu!.map((s) => [s.id, s.text])).toEqual([
      ['delete-holiday-hol-1', 'F hol-1'],
      ['delete-holiday-hol-2', 'F hol-2'],
    ]);
    const withContact = dayMenuItems({ date: day, contacts: [contact], manualHolidays: [] })[1];
    expect(withContact.submenu![0]).toMatchObject({
      id: 'new-event-c-ana',
      text: 'Ana',
      command: { kind: 'new-event', at: day.toISOString(), contactId: 'c-ana' },
    });
  });

  it('the month adds a holiday on its first day at midnight', () => {
    const items = monthMenuItems({ month: new Date(2026, 1, 17, 15, 30) });
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ id: 'add-holiday-month', labelKey: 'menu.addHolidayMonth' });
    expect(items[0].command).toEqual({ kind: 'add-holiday', date: new Date(2026, 1, 1, 0, 0).toISOString() });
    expect(localDay(new Date(2026, 1, 1, 0, 0))).toBe('2026-02-01');
  });
});

describe('eventMenuItems', () => {
  const now = new Date('2026-12-14T12:00:00Z');
  const start = '2026-12-15T10:00:00.000Z';
  const end = '2026-12-15T11:00:00.000Z';
  const event = (over: object = {}) => ({ id: 'ev-1', title: 'Reunión', ...over });

  it.each([
    ['a plain event', event(), end, ['edit-event', 'duplicate-event', 'snooze-reminder', 'delete-event'], ['snooze-reminder', 'delete-event']],
    [
      'a meeting with a source mail',
      event({ meeting: { url: 'https://meet.example/x' }, linkedMessageId: 'm1' }),
      end,
      ['edit-event', 'duplicate-event', 'join-meeting', 'copy-meeting-link', 'snooze-reminder', 'open-source-mail', 'delete-event'],
      ['join-meeting', 'delete-event'],
    ],
    ['no reminders at all', event({ reminders: [] }), end, ['edit-event', 'duplicate-event', 'delete-event'], ['delete-event']],
    ['an occurrence already over', event(), '2026-12-14T11:59:00.000Z', ['edit-event', 'duplicate-event', 'delete-event'], ['delete-event']],
  ])('%s', (_n, ev, occurrenceEnd, expected, separated) => {
    const items = eventMenuItems({ event: ev, occurrenceStart: start, occurrenceEnd, now });
    expect(ids(items)).toEqual(expected);
    expect(seps(items)).toEqual(separated);
  });

  it('reads the first reminder: the list, else the single one, else ten minutes', () => {
    expect(firstReminder({ reminders: [30, 5], reminder: 1 })).toBe(30);
    expect(firstReminder({ reminders: [], reminder: 1 })).toBeNull();
    expect(firstReminder({ reminder: 0 })).toBe(0);
    expect(firstReminder({})).toBe(10);
    const items = eventMenuItems({
      event: event({ meeting: { url: 'https://x.test' }, linkedMessageId: 'm9' }),
      occurrenceStart: start,
      occurrenceEnd: end,
      now,
    });
    expect(items.find((i) => i.id === 'snooze-reminder')!.command).toEqual({
      kind: 'snooze-reminder',
      eventId: 'ev-1',
      occurrenceStart: start,
      occurrenceEnd: end,
    });
    expect(items.find((i) => i.id === 'open-source-mail')!.command).toEqual({ kind: 'open-message', id: 'm9' });
    expect(items.find((i) => i.id === 'copy-meeting-link')!.command).toEqual({ kind: 'copy-text', text: 'https://x.test' });
  });
});

describe('attachmentMenuItems', () => {
  const attachment = { id: 'att-1', name: 'factura.pdf' };
  it.each([
    [
      'in the shell, scanning on',
      true,
      true,
      undefined,
      ['open-mail', 'open-attachment', 'save-attachment-as', 'save-attachment', 'scan-attachment', 'copy-name'],
    ],
    ['in the shell, scanning off', true, false, undefined, ['open-mail', 'open-attachment', 'save-attachment-as', 'save-attachment', 'copy-name']],
    ['a threat', true, false, { level: 'threat' }, ['open-mail', 'open-attachment', 'save-attachment-as', 'save-attachment', 'copy-name', 'view-threats']],
  ])('%s', (_n, desktop, scan, verdict, expected) => {
    const items = attachmentMenuItems({ attachment: { ...attachment, scan: verdict }, messageId: 'm1', desktop, scan });
    expect(ids(items)).toEqual(expected);
    expect(items.every((i) => !i.disabled)).toBe(true);
  });

  it('outside the shell the file entries are disabled with their reason', () => {
    const items = attachmentMenuItems({ attachment, messageId: 'm1', desktop: false, scan: true });
    expect(items.filter((i) => i.disabled).map((i) => [i.id, i.reasonKey])).toEqual([
      ['open-attachment', 'menu.reasonNoDesktop'],
      ['save-attachment-as', 'menu.reasonNoDesktop'],
      ['save-attachment', 'menu.reasonNoDesktop'],
      ['scan-attachment', 'menu.reasonNoDesktop'],
    ]);
    expect(items[0].command).toEqual({ kind: 'open-message', id: 'm1' });
    expect(items.at(-1)!.command).toEqual({ kind: 'copy-text', text: 'factura.pdf' });
  });
});

describe('every menu text', () => {
  it('exists in both dictionaries', () => {
    const everyKey = (items: MenuItem[]): string[] =>
      items.flatMap((i) => [i.labelKey, i.reasonKey, ...(i.submenu ? everyKey(i.submenu) : [])].filter((k): k is string => Boolean(k)));
    const mb = mailbox({
      boxes: [{ id: 'b', name: 'B' }],
      labels: [{ id: 'l', name: 'L', color: '#000' }],
      stamps: [{ id: 's', name: 'S', motif: 'oficial', builtin: false, enabled: true }],
    });
    const keys = new Set([
      ...everyKey(messageMenuItems({ message: msg({ invite: {} }), own: [], mailbox: mb, desktop: false })),
      ...everyKey(messageMenuItems({ message: msg({ folder: 'trash', unread: true, starred: true }), own: [], mailbox: mb, desktop: true })),
      ...everyKey(selectionMenuItems({ messages: [msg({ id: 'a' }), msg({ id: 'b', folder: 'archive' })], mailbox: mb, desktop: false })),
      ...everyKey(boxMenuItems({ box: { id: 'b', name: 'B' }, mailbox: mb })),
      ...everyKey(folderMenuItems({ folder: 'inbox', ids: [], unread: 0 })),
      ...everyKey(contactMenuItems({ contact })),
      ...everyKey(dayMenuItems({ date: new Date(), contacts: [contact], manualHolidays: [] })),
      ...everyKey(monthMenuItems({ month: new Date() })),
      ...everyKey(
        eventMenuItems({
          event: { id: 'e', title: 'E', meeting: { url: 'https://x' }, linkedMessageId: 'm' },
          occurrenceStart: '',
          occurrenceEnd: '2999-01-01T00:00:00Z',
        }),
      ),
      ...everyKey(attachmentMenuItems({ attachment: { id: 'a', name: 'n', scan: { level: 'threat' } }, messageId: 'm', desktop: false, scan: true })),
    ]);
    const missing = [...keys].filter((k) => !(k in dictionaries.es) || !(k in dictionaries.en));
    expect(missing).toEqual([]);
    expect(keys.size).toBeGreaterThan(60);
  });
});

describe('toExportMessage', () => {
  it('writes the message with the bytes it has, leaving out the attachments without', () => {
    const m = {
      ...message('m1', { subject: 'Factura', html: '<p>x</p>' }),
      attachments: [
        { id: 'a1', name: 'f.pdf', mime: 'application/pdf', size: 3, kind: 'pdf' as const },
        { id: 'a2', name: 'g.bin', mime: '', size: 3, kind: 'other' as const },
      ],
    };
    const out = toExportMessage(m, new Map([['a1', 'QUJD']]));
    expect(out.subject).toBe('Factura');
    expect(out.html).toBe('<p>x</p>');
    expect(out.text).toBeUndefined(); // no body and no quote: no text part
    expect(out.from.email).toBe(m.from.email);
    expect(out.attachments).toEqual([{ name: 'f.pdf', mime: 'application/pdf', dataBase64: 'QUJD' }]);
    expect(toExportMessage({ ...m, html: '  ' }, new Map()).html).toBeUndefined();
  });

  it('names the file by subject, else sender name, else address', () => {
    const from = { id: 'p', name: '', email: 'x@y.test', hue: 0 };
    expect(exportName({ subject: '  Hola ', from })).toBe('Hola');
    expect(exportName({ subject: ' ', from: { ...from, name: 'Equis' } })).toBe('Equis');
    expect(exportName({ subject: '', from })).toBe('x@y.test');
  });
});

describe('disableCommands', () => {
  it('disables the entries of the given kinds, in submenus too, and keeps the list when none is missing', () => {
    const items = contactMenuItems({ contact });
    expect(disableCommands(items, new Set())).toBe(items);
    const out = disableCommands(items, new Set(['export-contact', 'copy-text'] as const));
    expect(out.filter((i) => i.disabled).map((i) => i.id)).toEqual(['copy-address']);
    expect(out.find((i) => i.id === 'export-contact')!.submenu!.every((s) => s.disabled)).toBe(true);
    expect(items.some((i) => i.disabled)).toBe(false);
  });
});
