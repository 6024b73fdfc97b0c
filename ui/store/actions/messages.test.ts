import { vi } from 'vitest';
import { message } from '../../model/testkit';
import { baseMailbox, lastToast, messageIds, started, fakeClockPerTest } from '../testEnv';
import { toastLog } from '../toasts';
import { burnDuration } from './messages';

const NOW = new Date(2026, 2, 18, 10, 0);
fakeClockPerTest(NOW);

describe('trash', () => {
  it('moves one message from a box to the trash with an undo that puts it back in the box', async () => {
    const { mail } = await started(baseMailbox([message('a', { folder: 'box', boxId: 'box-1' }), message('b')]));
    mail.getState().trash(['a']);
    expect(mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'trash' });
    expect(lastToast()).toMatchObject({ tone: 'success', title: 'Enviado a la papelera', description: 'Ana · Subject a', duration: 8000 });
    lastToast()!.action!.run();
    expect(mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'box', boxId: 'box-1' });
    expect(mail.getState().lastTrash).toBeNull();
  });

  it('counts several in the toast and does nothing for messages already in the trash', async () => {
    const { mail } = await started(baseMailbox([message('a'), message('b'), message('t', { folder: 'trash' })]));
    mail.getState().trash(['a', 'b']);
    expect(lastToast()?.title).toBe('2 correos a la papelera');
    const before = mail.getState().lastTrash;
    const count = toastLog.length;
    mail.getState().trash(['t']);
    expect(mail.getState().lastTrash).toBe(before);
    expect(toastLog).toHaveLength(count);
  });

  it('purges after the set days, warns once about what expires soon, and rescues both', async () => {
    const day = 86_400_000;
    const trashed = (id: string, ago: number) => message(id, { folder: 'trash', trashedAt: new Date(NOW.getTime() - ago).toISOString() });
    const stored = baseMailbox([trashed('old', 30 * day + 60_000), trashed('soon1', 29 * day), trashed('soon2', 28.5 * day)]);
    stored.settings = { ...stored.settings, trashAutoPurgeDays: 30 };
    const { mail } = await started(stored);
    expect(messageIds(mail.getState().mailbox)).toEqual(['soon1', 'soon2']);
    const warning = toastLog.find((t) => t.tone === 'warning')!;
    expect(warning).toMatchObject({ title: '2 correos se van a quemar solos', description: 'Subject soon1 · Subject soon2', duration: 12000 });
    expect(toastLog.find((t) => t.title === 'La papelera se vació sola')).toBeTruthy();
    const warnings = toastLog.filter((t) => t.tone === 'warning').length;
    mail.getState().warnTrashExpiring();
    expect(toastLog.filter((t) => t.tone === 'warning')).toHaveLength(warnings);
    warning.action!.run();
    expect(mail.getState().mailbox!.messages.every((m) => m.folder === 'inbox')).toBe(true);
    expect(lastToast()?.title).toBe('2 correos volvieron a la bandeja');
  });

  // ids asked about, the question it leaves, and where each message stands after it
  it.each<[string, string[], string[] | null, Record<string, string>]>([
    ['none trashed', ['a', 'b'], null, { a: 'trash', b: 'trash', t: 'trash', u: 'trash' }],
    ['all trashed', ['t', 'u'], ['t', 'u'], { a: 'inbox', b: 'inbox', t: 'trash', u: 'trash' }],
    ['a mix', ['a', 't'], ['t'], { a: 'inbox', b: 'inbox', t: 'trash', u: 'trash' }],
    ['a mix, trashed first', ['u', 'b', 't'], ['u', 't'], { a: 'inbox', b: 'inbox', t: 'trash', u: 'trash' }],
    ['ids that are gone', ['zz'], null, { a: 'inbox', b: 'inbox', t: 'trash', u: 'trash' }],
  ])('askDelete of %s', async (_, ids, asked, folders) => {
    const stored = baseMailbox([message('a'), message('b'), message('t', { folder: 'trash' }), message('u', { folder: 'trash' })]);
    const { mail } = await started(stored);
    mail.getState().askDelete(ids);
    expect(mail.getState().confirmDelete).toEqual(asked);
    expect(Object.fromEntries(mail.getState().mailbox!.messages.map((m) => [m.id, m.folder]))).toEqual(folders);
  });
});

describe('burn', () => {
  it('removes five messages after the animation, quicker with reduced motion', async () => {
    expect([burnDuration(5, false), burnDuration(5, true)]).toEqual([1520, 296]);
    const five = ['a', 'b', 'c', 'd', 'e'].map((id) => message(id));
    const { mail } = await started(baseMailbox(five));
    mail.getState().burn(['a', 'b', 'c', 'd', 'e']);
    expect(mail.getState().burning).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1519);
    expect(messageIds(mail.getState().mailbox)).toHaveLength(5);
    await vi.advanceTimersByTimeAsync(1);
    expect(messageIds(mail.getState().mailbox)).toEqual([]);
    expect(lastToast()?.title).toBe('5 sobres quemados');
  });

  it('a second burn while the first animates deletes the first batch at once', async () => {
    const { mail } = await started();
    mail.getState().burn(['a']);
    await vi.advanceTimersByTimeAsync(500);
    mail.getState().burn(['b']);
    expect(messageIds(mail.getState().mailbox)).toEqual(['b', 'c']);
    expect(mail.getState().burning).toEqual(['b']);
    await vi.advanceTimersByTimeAsync(1240);
    expect(messageIds(mail.getState().mailbox)).toEqual(['c']);
  });
});

describe('boxes', () => {
  it('creates "Caja" as box-1, files messages once and pulses only on a gain', async () => {
    const t = await started();
    const id = t.mail.getState().createBox('  ', 'kraft', { width: 1200, left: 0, right: 0 }, 'weird');
    expect(id).toBe('box-1');
    expect(t.mail.getState().mailbox!.boxes![0]).toMatchObject({ id: 'box-1', name: 'Caja', labelStyle: 'clasica' });
    t.mail.getState().sendToBox(['a'], 'box-1');
    const pulse = t.mail.getState().boxPulse['box-1'];
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'box', boxId: 'box-1' });
    vi.advanceTimersByTime(1000);
    const before = t.mail.getState().mailbox;
    t.mail.getState().sendToBox(['a'], 'box-1');
    expect(t.mail.getState().mailbox).toBe(before);
    expect(t.mail.getState().boxPulse['box-1']).toBe(pulse);
    t.mail.getState().openBox('box-1');
    t.mail.getState().deleteBox('box-1');
    expect(t.mail.getState()).toMatchObject({ openBoxId: null });
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ folder: 'inbox' });
  });
});
