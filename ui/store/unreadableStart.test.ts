import { describe, expect, it } from 'vitest';
import { account, message } from '../model/testkit';
import type { Mailbox, Message } from '../model/types';
import { baseMailbox, fakeClockPerTest, lastToast, started, testEnv } from './testEnv';
import { toastLog } from './toasts';

fakeClockPerTest(new Date(2026, 10, 30, 10, 0));

// What a hostile backup once left in the database: every start threw before the first draw.
const stored = (over: Record<string, unknown>) => baseMailbox([message('good'), { ...message('bad'), ...over } as unknown as Message]);

describe('a start with stored records the page cannot read', () => {
  it.each([[{ subject: {} }], [{ from: 'nobody' }], [{ to: 'x' }], [{ labels: 'y' }], [{ date: 12 }], [{ attachments: 'z' }]])(
    'opens with the rest when a message has %o, and says what it left out',
    async (over) => {
      const t = await started(stored(over));
      const state = t.mail.getState();
      expect(state.ready).toBe(true);
      expect(state.mailbox!.messages.map((m) => m.id)).toEqual(['good']);
      expect(lastToast()).toMatchObject({ tone: 'warning', title: 'Registros guardados que no se pudieron leer: 1' });
    },
  );

  it('leaves the record in the file, and says it once however often the mailbox is read again', async () => {
    const t = await started(stored({ subject: {} }));
    await t.mail.getState().init();
    expect(toastLog.filter((toast) => toast.tone === 'warning')).toHaveLength(1);
    expect((await t.store.load())!.messages.map((m) => m.id)).toEqual(['good', 'bad']);
  });

  it('counts an unreadable account and event beside the messages', async () => {
    const broken = {
      ...stored({ date: 12 }),
      accounts: [account('acc-1'), { ...account('acc-2'), email: 5 }],
      events: [{ id: 'e', title: {}, start: '', end: '', allDay: false, attendees: [], status: 'accepted' }],
    } as unknown as Mailbox;
    const t = await started(broken);
    expect(t.mail.getState().mailbox!.accounts.map((a) => a.id)).toEqual(['acc-1']);
    expect(lastToast()?.title).toBe('Registros guardados que no se pudieron leer: 3');
  });

  it('says nothing in a letter window, which the main window speaks for', async () => {
    const t = testEnv(stored({ subject: {} }), { search: '?letter=good', desktop: () => true });
    await t.mail.getState().init();
    expect(t.mail.getState().mailbox!.messages.map((m) => m.id)).toEqual(['good']);
    expect(toastLog).toEqual([]);
  });
});
