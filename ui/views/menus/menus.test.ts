import { mailbox, msg } from '../testing';
import { boxMenuItems, canReplyAll, folderMenuItems, menuTargets, messageMenuItems, selectionMenuItems } from './builders';
import { snoozePresets } from './snooze';
import { translatorFor } from '../../i18n';
import { resolveMotif } from '../../model/boxes';
import { menuItemText, type MenuItem } from './types';

const ids = (items: MenuItem[]) => items.map((i) => i.id);
const local = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')} ${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;

describe('snoozePresets', () => {
  it.each([
    ['a Monday at 22:30', new Date(2026, 11, 14, 22, 30), ['2026-12-15 02:00', '2026-12-15 08:00', '2026-12-19 08:00', '2026-12-21 08:00']],
    ['a Saturday morning', new Date(2026, 11, 19, 9, 15), ['2026-12-19 13:00', '2026-12-20 08:00', '2026-12-26 08:00', '2026-12-26 08:00']],
    ['a Friday evening', new Date(2026, 11, 18, 18, 0), ['2026-12-18 22:00', '2026-12-19 08:00', '2026-12-19 08:00', '2026-12-25 08:00']],
  ])('on %s', (_n, now, expected) => {
    const p = snoozePresets(now);
    expect(p.map((x) => x.id)).toEqual(['snooze-0', 'snooze-1', 'snooze-2', 'snooze-3']);
    expect(p.map((x) => local(x.until))).toEqual(expected);
  });
});

describe('messageMenuItems', () => {
  const own = ['me@example.com'];
  const now = new Date(2026, 11, 14, 22, 30);

  it('lists the full menu of an inbox message in order', () => {
    const mb = mailbox({
      boxes: [{ id: 'box-1', name: 'Viajes' }],
      labels: [{ id: 'l1', name: 'Trabajo', color: '#000' }],
      stamps: [
        { id: 's1', name: 'Ok', motif: 'oficial', builtin: false, enabled: true },
        { id: 's2', name: 'Off', motif: 'oficial', builtin: false, enabled: false },
      ],
    });
    const m = msg({ cc: [{ name: 'Bea', email: 'bea@example.com', hue: 1 }], invite: { title: 'x' }, unread: true });
    const items = messageMenuItems({ message: m, own, mailbox: mb, now, desktop: true });
    expect(ids(items)).toEqual([
      'open',
      'reply',
      'reply-all',
      'forward',
      'archive',
      'snooze',
      'move-to-box',
      'label',
      'read',
      'star',
      'stamp',
      'mute-thread',
      'mute-sender',
      'save-sender',
      'add-calendar',
      'export-eml',
      'delete',
    ]);
    expect(items.find((i) => i.id === 'read')).toMatchObject({ labelKey: 'mail.markRead', command: { kind: 'mark-read', read: true } });
    expect(items.find((i) => i.id === 'stamp')!.submenu!.map((s) => s.id)).toEqual(['stamp-s1']);
    expect(items.find((i) => i.id === 'snooze')!.submenu![0].command).toEqual({
      kind: 'snooze',
      ids: ['m1'],
      until: new Date(2026, 11, 15, 2, 0).toISOString(),
    });
  });

  it('in the trash: no archive, delete reads Quemar; outside the shell export is disabled', () => {
    const items = messageMenuItems({ message: msg({ folder: 'trash' }), own, mailbox: mailbox(), now, desktop: false });
    expect(ids(items)).not.toContain('archive');
    expect(items.at(-1)).toMatchObject({ id: 'delete', labelKey: 'trash.burn', danger: true, separatorBefore: true });
    expect(items.find((i) => i.id === 'export-eml')).toMatchObject({ disabled: true, reasonKey: 'menu.reasonNoDesktop' });
    const archived = messageMenuItems({ message: msg({ folder: 'archive' }), own, mailbox: mailbox(), now, desktop: true });
    expect(archived.find((i) => i.id === 'archive')).toMatchObject({ disabled: true, reasonKey: 'menu.reasonArchived' });
  });

  it('follows the mute rules and the separator rule of the sender entries', () => {
    const threadRule = { id: 'r1', enabled: true, conditions: [{ field: 'thread', op: 'is', value: 't1' }], actions: [{ kind: 'mute' }] };
    const senderRule = { id: 'r2', enabled: true, conditions: [{ field: 'from', op: 'contains', value: 'ANA@example.com ' }], actions: [{ kind: 'mute' }] };
    const one = messageMenuItems({ message: msg(), own, mailbox: mailbox({ rules: [threadRule] }), now, desktop: true });
    expect(ids(one)).not.toContain('mute-thread');
    expect(one.find((i) => i.id === 'mute-sender')!.separatorBefore).toBe(true);
    const both = messageMenuItems({
      message: msg(),
      own,
      mailbox: mailbox({ rules: [threadRule, senderRule], contacts: [{ id: 'c1', name: 'Ana', email: 'ana@example.com' }] }),
      now,
      desktop: true,
    });
    expect(ids(both)).not.toContain('mute-sender');
    expect(both.find((i) => i.id === 'edit-sender')).toMatchObject({ separatorBefore: true, command: { kind: 'edit-contact', id: 'c1' } });
    const disabledRule = { ...threadRule, enabled: false };
    expect(ids(messageMenuItems({ message: msg(), own, mailbox: mailbox({ rules: [disabledRule] }), now, desktop: true }))).toContain('mute-thread');
  });

  it('hides reply-all when only the sender and we would be in it, and add-calendar once linked', () => {
    expect(canReplyAll(msg({ cc: [{ name: 'Me', email: 'ME@example.com', hue: 0 }] }), ['me@example.com'])).toBe(false);
    expect(canReplyAll(msg({ to: [{ name: 'Ana', email: 'ana@example.com', hue: 0 }] }), [])).toBe(false);
    expect(canReplyAll(msg({ replyTo: [{ name: 'L', email: 'list@x.test', hue: 0 }] }), ['me@example.com'])).toBe(false);
    const linked = mailbox({ events: [{ linkedMessageId: 'm1' }] });
    expect(ids(messageMenuItems({ message: msg({ invite: {} }), own, mailbox: linked, now, desktop: true }))).not.toContain('add-calendar');
  });
});

describe('the stamp entry', () => {
  const t = translatorFor('es');
  const own = [{ id: 'motif-casa', name: 'Casa', icon: 'house', tone: 'airmail' }];
  const stamps = [
    { id: 'stamp-spam', name: 'spam', motif: 'spam', builtin: true, enabled: true },
    { id: 'stamp-a', name: 'Pagos', motif: 'oficial', builtin: false, enabled: true },
    { id: 'stamp-b', name: '', motif: 'motif-casa', builtin: false, enabled: true },
    { id: 'stamp-c', name: '', motif: 'urgente', builtin: false, enabled: true },
    { id: 'stamp-d', name: '', motif: 'motif-gone', builtin: false, enabled: true },
    { id: 'stamp-e', name: 'Apagada', motif: 'oficial', builtin: false, enabled: false },
  ];
  const entries = messageMenuItems({ message: msg(), own: [], mailbox: mailbox({ stamps, motifs: own }), desktop: true }).find(
    (i) => i.id === 'stamp',
  )!.submenu!;

  // A built-in stamp, and one without a name, go by their motif's name: never an empty entry.
  it.each([
    ['stamp-stamp-spam', 'Spam', resolveMotif('spam')],
    ['stamp-stamp-a', 'Pagos', resolveMotif('oficial')],
    ['stamp-stamp-b', 'Casa', resolveMotif('motif-casa', own)],
    ['stamp-stamp-c', 'Urgente', resolveMotif('urgente')],
    ['stamp-stamp-d', 'motif-gone', resolveMotif('motif-gone')],
  ])('%s reads %j and shows its mark', (id, text, motif) => {
    const entry = entries.find((e) => e.id === id)!;
    expect(menuItemText(entry, t)).toBe(text);
    expect(entry.mark).toEqual({ icon: motif.icon, tint: motif.tint });
    expect(entry.icon).toBeUndefined();
  });
  it('lists only enabled stamps, in the mailbox order', () => {
    expect(ids(entries)).toEqual(['stamp-stamp-spam', 'stamp-stamp-a', 'stamp-stamp-b', 'stamp-stamp-c', 'stamp-stamp-d']);
    expect(entries.find((e) => e.id === 'stamp-stamp-b')!.mark!.icon).toBe('house');
  });
});

describe('selectionMenuItems', () => {
  it('counts, stars all when mixed, and burns when all are trashed', () => {
    const ms = [msg({ id: 'a', starred: true }), msg({ id: 'b' }), msg({ id: 'c', unread: true })];
    const items = selectionMenuItems({ messages: ms, mailbox: mailbox(), desktop: true });
    expect(items[0]).toMatchObject({ id: 'archive', labelKey: 'menu.archiveMany', count: 3 });
    expect(items.find((i) => i.id === 'star')!.command).toEqual({ kind: 'star', ids: ['a', 'b', 'c'], star: true });
    expect(items.find((i) => i.id === 'mark-read')!.labelKey).toBe('menu.markReadMany');
    expect(menuItemText(items[0], () => 'Archivar los {n}')).toBe('Archivar los 3');
    const trash = selectionMenuItems({
      messages: [msg({ id: 'a', folder: 'trash' }), msg({ id: 'b', folder: 'trash', starred: true })],
      mailbox: mailbox(),
      desktop: true,
    });
    expect(ids(trash)).not.toContain('archive');
    expect(trash.at(-1)).toMatchObject({ labelKey: 'menu.burnMany', count: 2 });
    expect(trash.find((i) => i.id === 'mark-unread')!.command).toMatchObject({ read: false });
  });

  it('fixes the targets: the selection only when it holds this message among others', () => {
    expect(menuTargets('x', ['a', 'b', 'c'])).toEqual(['x']);
    expect(menuTargets('b', ['a', 'b', 'c'])).toEqual(['a', 'b', 'c']);
    expect(menuTargets('a', ['a'])).toEqual(['a']);
  });
});

describe('box and folder menus', () => {
  it('builds the box menu with tones, sizes and accounts', () => {
    expect(boxMenuItems({ box: { id: 'box-1', name: 'X' }, mailbox: null })).toEqual([]);
    const items = boxMenuItems({ box: { id: 'box-1', name: 'X' }, mailbox: mailbox() });
    expect(ids(items)).toEqual(['open-box', 'rename-box', 'box-tone', 'box-size', 'box-account', 'delete-box']);
    expect(items[2].submenu!.map((s) => s.id)).toEqual([
      'box-tone-kraft',
      'box-tone-canela',
      'box-tone-ocre',
      'box-tone-oliva',
      'box-tone-ladrillo',
      'box-tone-oficina',
    ]);
    expect(items[3].submenu![0]).toMatchObject({ id: 'box-size-desk', command: { kind: 'box-size', id: 'box-1' } });
    expect(items[3].submenu![0].command).not.toHaveProperty('size');
    expect(items[4].submenu!.at(-1)!.command).toEqual({ kind: 'box-account', id: 'box-1', accountId: '' });
    expect(ids(boxMenuItems({ box: { id: 'b', name: 'X' }, mailbox: mailbox({ accounts: [] }) }))).not.toContain('box-account');
  });

  it('disables marking a folder read without unread mail', () => {
    expect(folderMenuItems({ folder: 'inbox', ids: ['a'], unread: 0 })[1]).toMatchObject({ disabled: true, reasonKey: 'menu.reasonNoUnread' });
    expect(folderMenuItems({ folder: 'inbox', ids: ['a'], unread: 1 })[1].disabled).toBe(false);
  });
});
