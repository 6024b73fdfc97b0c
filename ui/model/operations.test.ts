import {
  mapMessages,
  dropAccount,
  expiringTrash,
  flipLabel,
  folderCounts,
  folderMessages,
  inboxUnreadByAccount,
  moveMessages,
  moveToFolder,
  moveToLane,
  purgeTrash,
  putContact,
  putDraft,
  putSignature,
  removeSignature,
  rescueFromTrash,
  restoreFolders,
  setReadState,
  snoozeMessages,
  trashDaysLeft,
  unscheduleSend,
  wakeDueSnoozed,
  withScanVerdict,
  defaultSignatureFor,
  bodyWithSignature,
  scheduleSend,
  flipMessageStamp,
} from './operations';
import { emptyDraft } from '../shared/draft';
import { account, mailboxWith, message } from './testkit';
import type { Box, Mailbox, Signature } from './types';

const now = new Date('2026-05-01T12:00:00.000Z');
const HOUR = 3_600_000;
const DAY = 24 * HOUR;

describe('moves keep untouched records and follow the box rules', () => {
  const boxed = message('b', { folder: 'box', boxId: 'box-1' });
  const other = message('o');
  const mb = mailboxWith([boxed, other]);

  it.each([
    ['moveToFolder inbox', (m: Mailbox) => moveToFolder(m, ['b'], 'inbox', now), 'inbox', undefined],
    ['moveMessages box', (m: Mailbox) => moveMessages(m, ['b'], 'box'), 'box', 'box-1'],
    ['snoozeMessages', (m: Mailbox) => snoozeMessages(m, ['b'], '2026-06-01T00:00:00.000Z'), 'snoozed', undefined],
    ['moveToLane archived', (m: Mailbox) => moveToLane(m, ['b'], 'archived'), 'archive', undefined],
  ])('%s', (_name, op, folder, boxId) => {
    const out = op(mb);
    expect(out).not.toBe(mb);
    expect(out.messages[0].folder).toBe(folder);
    expect(out.messages[0].boxId).toBe(boxId);
    expect(out.messages[1]).toBe(other);
    expect(mb.messages[0]).toEqual(boxed); // input untouched
  });

  it('sets trashedAt only for the trash and clears it elsewhere', () => {
    const trashed = moveToFolder(mb, ['o'], 'trash', now);
    expect(trashed.messages[1].trashedAt).toBe(now.toISOString());
    expect(moveToFolder(trashed, ['o'], 'archive', now).messages[1]).not.toHaveProperty('trashedAt');
    const restored = restoreFolders(trashed, { o: { folder: 'box', boxId: 'box-9' } });
    expect(restored.messages[1]).toMatchObject({ folder: 'box', boxId: 'box-9' });
    expect(restored.messages[1]).not.toHaveProperty('trashedAt');
  });

  it('hands back the same mailbox when no message changed', () => {
    const mb = mailboxWith([message('a', { unread: false }), message('b')]);
    expect(setReadState(mb, ['a'])).toBe(mb);
    expect(setReadState(mb, ['nope'])).toBe(mb);
    expect(mapMessages(mb, new Set(['a', 'b']), (m) => m)).toBe(mb);
    const changed = mapMessages(mb, new Set(['b']), (m) => ({ ...m, starred: true }));
    expect(changed).not.toBe(mb);
    expect(changed.messages[0]).toBe(mb.messages[0]);
    expect(changed.messages[1].starred).toBe(true);
  });

  it('flips a label per message and leaves equal read states as they are', () => {
    const a = message('a', { labels: ['x'] });
    const b = message('b2');
    const out = flipLabel(mailboxWith([a, b]), ['a', 'b2'], 'x');
    expect(out.messages.map((m) => m.labels)).toEqual([[], ['x']]);
    const read = setReadState(mailboxWith([a, { ...b, unread: false }]), ['a', 'b2']);
    expect(read.messages[0].unread).toBe(false);
    expect(read.messages[1]).not.toBe(b);
  });

  it('toggles stamps and records scans on one attachment', () => {
    const m = message('s', { attachments: [{ id: 'x', name: 'a.pdf', mime: 'application/pdf', size: 1, kind: 'pdf' }] });
    const stamped = flipMessageStamp(mailboxWith([m]), 's', 'stamp-x');
    expect(stamped.messages[0].stamps).toEqual(['stamp-x']);
    expect(flipMessageStamp(stamped, 's', 'stamp-x').messages[0].stamps).toEqual([]);
    const scanned = withScanVerdict(mailboxWith([m]), 's', 'x', { level: 'threat', engine: 'clamav' }, now);
    expect(scanned.messages[0].attachments[0].scan).toEqual({ level: 'threat', engine: 'clamav', at: now.toISOString() });
  });
});

describe('snooze, schedule and trash', () => {
  it('wakes due messages whatever their folder and returns the same mailbox when none is due', () => {
    const due = message('d', { folder: 'archive', snoozedUntil: new Date(now.getTime() - 1000).toISOString(), unread: false, boxId: 'box-1' });
    const later = message('l', { folder: 'snoozed', snoozedUntil: new Date(now.getTime() + DAY).toISOString() });
    const mb = mailboxWith([due, later]);
    const out = wakeDueSnoozed(mb, now);
    expect(out.messages[0]).toMatchObject({ folder: 'inbox', unread: true });
    expect(out.messages[0]).not.toHaveProperty('boxId');
    expect(out.messages[0]).not.toHaveProperty('snoozedUntil');
    expect(out.messages[1]).toBe(later);
    expect(wakeDueSnoozed(mailboxWith([later]), now).messages[0]).toBe(later);
    const quiet = mailboxWith([later]);
    expect(wakeDueSnoozed(quiet, now)).toBe(quiet);
  });

  it('unschedules only outbox messages', () => {
    const out = message('o', { folder: 'outbox', sendAt: 'x', unread: true });
    const inbox = message('i');
    const mb = unscheduleSend(mailboxWith([out, inbox]), ['o', 'i']);
    expect(mb.messages[0]).toMatchObject({ folder: 'drafts', unread: false });
    expect(mb.messages[0]).not.toHaveProperty('sendAt');
    expect(mb.messages[1]).toBe(inbox);
    expect(scheduleSend(mb, ['o'], 'at').messages[0]).toMatchObject({ folder: 'outbox', sendAt: 'at', unread: true });
  });

  it('counts trash days and purges at the limit', () => {
    const almost = message('a', { folder: 'trash', trashedAt: new Date(now.getTime() - 29 * DAY - HOUR).toISOString() });
    const due = message('d', { folder: 'trash', trashedAt: new Date(now.getTime() - 30 * DAY).toISOString() });
    const bare = message('b', { folder: 'trash' });
    expect(trashDaysLeft(almost, 30, now)).toBe(1);
    expect(trashDaysLeft(due, 30, now)).toBe(0);
    expect(trashDaysLeft(bare, 30, now)).toBeNull();
    expect(trashDaysLeft(due, 0, now)).toBeNull();
    const mb = mailboxWith([almost, due, bare]);
    expect(purgeTrash(mb, 30, now).messages.map((m) => m.id)).toEqual(['a', 'b']);
    expect(purgeTrash(mb, 0, now)).toBe(mb);
    expect(purgeTrash(mailboxWith([almost, bare]), 30, now).messages).toHaveLength(2);
    const kept = mailboxWith([almost, bare]);
    expect(purgeTrash(kept, 30, now)).toBe(kept);
    expect(expiringTrash(mb, 30, 2, now).map((m) => m.id)).toEqual(['a', 'd']);
    expect(expiringTrash(mb, 0, 2, now)).toEqual([]);
  });

  it('rescues from the trash, same mailbox when nothing is there', () => {
    const t = message('t', { folder: 'trash', trashedAt: 'x' });
    const mb = mailboxWith([t, message('i')]);
    expect(rescueFromTrash(mb, ['t']).messages[0]).toMatchObject({ folder: 'inbox' });
    expect(rescueFromTrash(mb, ['i'])).toBe(mb);
  });
});

describe('signatures, contacts and accounts', () => {
  const sig = (id: string, over: Partial<Signature> = {}): Signature => ({ id, name: id, body: id, isDefault: false, appendOnReply: false, ...over });

  it('clears isDefault only within the same owner', () => {
    const mb = mailboxWith([], { signatures: [sig('g1', { isDefault: true }), sig('a1', { accountId: 'acc-1', isDefault: true })] });
    const out = putSignature(mb, sig('g2', { isDefault: true }));
    expect(out.signatures!.map((s) => [s.id, s.isDefault])).toEqual([
      ['g1', false],
      ['a1', true],
      ['g2', true],
    ]);
  });

  it('chooses the default signature', () => {
    const mb = mailboxWith([], {
      signatures: [sig('g1'), sig('a1', { accountId: 'acc-1' }), sig('a2', { accountId: 'acc-1', isDefault: true, appendOnReply: true })],
    });
    expect(defaultSignatureFor(mb, 'acc-1', 'new')?.id).toBe('a2');
    expect(defaultSignatureFor(mb, 'other', 'new')?.id).toBe('g1');
    expect(defaultSignatureFor(mb, 'other', 'reply')).toBeUndefined();
    const chosen = { ...mb, settings: { ...mb.settings, defaultSignatureId: 'g1' } };
    expect(defaultSignatureFor(chosen, 'acc-1', 'new')?.id).toBe('g1');
    expect(removeSignature(chosen, 'g1').settings).not.toHaveProperty('defaultSignatureId');
    expect(bodyWithSignature(mb, 'acc-1', 'Hola', 'new')).toBe('Hola\n\n-- \na2');
  });

  it('returns the same mailbox for a contact without a valid address', () => {
    const mb = mailboxWith([]);
    expect(putContact(mb, { email: 'nope' }, now)).toBe(mb);
    expect(putContact(mb, { email: 'Ana <ANA@x.com>', name: '' }, now).contacts[0]).toMatchObject({ id: 'c-ana@x.com', email: 'ANA@x.com', name: 'ANA@x.com' });
  });

  it('drops an account with its mail and leaves its boxes without owner', () => {
    const box: Box = { id: 'box-1', name: 'B', tone: 'kraft', labelStyle: 'clasica', at: { x: 0, y: 0 }, seenAt: 'x', accountId: 'acc-2' };
    const mb = mailboxWith([message('a', { accountId: 'acc-2' }), message('b')], {
      accounts: [account('acc-1'), account('acc-2')],
      boxes: [box],
      signatures: [sig('s', { accountId: 'acc-2' })],
    });
    const { mailbox, removed } = dropAccount(mb, 'acc-2');
    expect(removed).toEqual({ messages: 1, events: 0, signatures: 1, boxes: 1 });
    expect(mailbox.boxes![0]).not.toHaveProperty('accountId');
    expect(dropAccount(mb, 'nope').mailbox).toBe(mb);
  });
});

describe('drafts', () => {
  it('keeps the same mailbox for an empty draft', () => {
    const mb = mailboxWith([]);
    expect(putDraft(mb, { ...emptyDraft('acc-1'), to: '  ', body: '\n ' }, now)).toBe(mb);
  });

  it('saves a new draft at the front and replaces it in place later', () => {
    const mb = mailboxWith([message('x')]);
    const draft = { ...emptyDraft('acc-1'), to: 'Bea <bea@x.com>, bad', subject: 'Hi', body: 'First line\n\nmore  \n' };
    const first = putDraft(mb, draft, now);
    const saved = first.messages[0];
    expect(saved).toMatchObject({
      id: `draft-${now.getTime()}`,
      folder: 'drafts',
      preview: 'First line',
      body: ['First line\n\nmore'],
      threadId: `th-draft-${now.getTime()}`,
      unread: false,
      html: '<p>First line</p>\n<p>more  <br></p>',
    });
    expect(saved.to.map((p) => p.email)).toEqual(['bea@x.com']);
    const again = putDraft(first, { ...draft, id: saved.id, body: '' }, new Date(now.getTime() + 1000));
    expect(again.messages).toHaveLength(2);
    expect(again.messages[0]).toMatchObject({ id: saved.id, preview: 'bea@x.com' });
    expect(again.messages[0]).not.toHaveProperty('html');
    expect(again.messages[1]).toBe(mb.messages[0]);
  });
});

describe('folder queries', () => {
  const mb = mailboxWith(
    [
      message('1', { date: '2026-01-01T00:00:00.000Z', starred: true }),
      message('2', { date: '2026-01-03T00:00:00.000Z', unread: false, subject: 'Factura' }),
      message('3', { accountId: 'acc-2', folder: 'spam' }),
    ],
    { accounts: [account('acc-1'), account('acc-2')] },
  );

  it('lists and counts within the account filter', () => {
    expect(folderMessages(mb, 'inbox', '', '').map((m) => m.id)).toEqual(['2', '1']);
    expect(folderMessages(mb, 'inbox', ' FACT ', '').map((m) => m.id)).toEqual(['2']);
    expect(folderMessages(mb, 'starred', '', 'acc-1').map((m) => m.id)).toEqual(['1']);
    expect(folderCounts(mb, '')).toMatchObject({ inbox: 2, unread: 1, starred: 1, spam: 1 });
    expect(folderCounts(mb, 'acc-2')).toMatchObject({ inbox: 0, spam: 1 });
    expect(folderCounts(null, '').inbox).toBe(0);
    expect(inboxUnreadByAccount(mb.accounts, mb.messages)).toEqual({ 'acc-1': 1, 'acc-2': 0 });
  });
});
