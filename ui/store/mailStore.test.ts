import { vi } from 'vitest';
import { account, mailboxWith, message } from '../model/testkit';
import type { Mailbox } from '../model/types';
import { createAnnouncedList } from '../notices/announced';
import { forwardOps } from '../replica/forward';
import { baseMailbox, started, testEnv, fakeClockPerTest } from './testEnv';
import { toastLog } from './toasts';

fakeClockPerTest(new Date(2026, 2, 18, 10, 0));

describe('saving', () => {
  it('pushes once, 250 ms after the last of ten changes 100 ms apart', async () => {
    const { mail, transport } = await started();
    for (let i = 0; i < 10; i++) {
      mail.getState().snooze(['a'], new Date(2026, 2, 20, 9, i));
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(transport.pushed).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(149);
    expect(transport.pushed).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(transport.pushed).toHaveLength(1);
  });

  it('runs one push at a time and then pushes only the newest waiting mailbox', async () => {
    const { mail, transport } = await started();
    let open!: () => void;
    transport.gate = new Promise((resolve) => (open = resolve));
    mail.getState().markRead(['a']);
    await vi.advanceTimersByTimeAsync(250);
    expect(transport.pushed).toHaveLength(1);
    mail.getState().markRead(['b']);
    await vi.advanceTimersByTimeAsync(250);
    mail.getState().markRead(['c']);
    await vi.advanceTimersByTimeAsync(250);
    mail.getState().toggleStar('c');
    await vi.advanceTimersByTimeAsync(250);
    expect(transport.pushed).toHaveLength(1);
    transport.gate = null;
    open();
    await vi.advanceTimersByTimeAsync(0);
    expect(transport.pushed).toHaveLength(2);
    expect(transport.pushed[1].map((op) => (op.kind === 'put' ? op.message.id : op.kind))).toEqual(['b', 'c']);
  });

  it('shows a failed push as the sync error and clears it after a successful retry', async () => {
    const { mail, transport } = await started();
    transport.failWith = 'El origen no respondió (push)';
    mail.getState().markRead(['a']);
    await vi.advanceTimersByTimeAsync(250);
    expect(mail.getState()).toMatchObject({ syncError: 'El origen no respondió (push)', pendingOps: 1 });
    transport.failWith = null;
    await mail.getState().retrySync();
    expect(mail.getState()).toMatchObject({ syncError: null, pendingOps: 0 });
  });

  it('does not save when an operation returns the same mailbox', async () => {
    const { mail, transport } = await started();
    const before = mail.getState().mailbox;
    mail.getState().markRead(['nope']);
    mail.getState().rescueTrash(['a']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(mail.getState().mailbox).toBe(before);
    expect(transport.pushed).toHaveLength(0);
  });

  it.each([
    ['the later paragraphs of a saved draft', { body: ['Hola', 'segundo párrafo'] }],
    ['a send back-off', { sendAfter: '2026-03-18T10:00:30.000Z', sendAttempts: 1, sendError: 'unreachable' }],
    ['the trash time', { trashedAt: '2026-03-18T10:00:00.000Z' }],
  ])('writes %s to the local store and sends nothing', async (_, change) => {
    const { mail, store, transport } = await started();
    mail.getState().mutate((m) => ({ ...m, messages: m.messages.map((x) => (x.id === 'a' ? { ...x, ...change } : x)) }));
    await vi.advanceTimersByTimeAsync(250);
    expect(transport.pushed).toHaveLength(0);
    expect(store.stored?.messages.find((x) => x.id === 'a')).toMatchObject(change);
    expect(mail.getState().pendingCount()).toBe(0);
  });

  it('writes changes that push nothing (a scan verdict) to the local store', async () => {
    const withFile = mailboxWith([message('a', { attachments: [{ id: 'x', name: 'x.pdf', mime: 'application/pdf', size: 1, kind: 'pdf' }] })]);
    const { mail, store, transport } = await started(withFile);
    mail.getState().recordScan('a', 'x', { level: 'clean', engine: 'clamav' });
    await vi.advanceTimersByTimeAsync(250);
    expect(transport.pushed).toHaveLength(0);
    expect(store.stored?.messages[0].attachments[0].scan?.level).toBe('clean');
  });
});

describe('quitting', () => {
  it('saves a change still waiting for its save at once, without waiting for its timer', async () => {
    const { mail, store } = await started();
    mail.getState().toggleStar('a');
    expect(store.stored?.messages.find((m) => m.id === 'a')?.starred).not.toBe(true);
    await mail.getState().flushBeforeQuit();
    expect(store.stored?.messages.find((m) => m.id === 'a')?.starred).toBe(true);
  });
});

describe('init', () => {
  it('runs once when called twice, again after it ended, without a second interval or listener', async () => {
    const t = testEnv(baseMailbox());
    const fetch = vi.spyOn(t.transport, 'fetch');
    const peek = vi.spyOn(t.transport, 'peek');
    const first = t.mail.getState().init();
    expect(t.mail.getState().init()).toBe(first);
    await first;
    expect(peek).toHaveBeenCalledTimes(1);
    await t.mail.getState().init();
    expect(peek).toHaveBeenCalledTimes(2);
    expect(t.listeners.get('mail-operations')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(fetch).toHaveBeenCalledTimes(2); // one first fetch per load
  });

  it('runs the five duties in order at start and again when one comes due, with one clock across reloads', async () => {
    const t = testEnv(baseMailbox([message('a'), message('o', { folder: 'outbox', sendAt: new Date(Date.now() + 120_000).toISOString() })]));
    const order: string[] = [];
    for (const name of ['wakeSnoozed', 'sendNow', 'sweepTrash', 'warnTrashExpiring'] as const) {
      t.mail.setState({ [name]: () => order.push(name) } as never);
    }
    const ticks: string[] = [];
    t.mail.setState({ tickReminders: () => ticks.push('tick') } as never);
    await t.mail.getState().init();
    expect(order).toEqual(['wakeSnoozed', 'sendNow', 'sweepTrash', 'warnTrashExpiring']);
    await vi.advanceTimersByTimeAsync(119_999);
    expect(order).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(order).toHaveLength(8);
    // Still in the outbox (the walk is stubbed): looked at again every 30 s.
    await t.mail.getState().init();
    await vi.advanceTimersByTimeAsync(30_000);
    expect(order).toHaveLength(16); // one run for the reload, one tick: no second clock
    expect(ticks).toHaveLength(4);
  });

  it('keeps no timer while nothing can come due; a snooze wakes at its moment, and a change moves the clock', async () => {
    const t = testEnv(baseMailbox());
    const ticks: number[] = [];
    t.mail.setState({ tickReminders: () => ticks.push(Date.now()) } as never);
    await t.mail.getState().init();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(ticks).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
    const folderOf = (id: string) => t.mail.getState().mailbox!.messages.find((m) => m.id === id)?.folder;
    t.mail.getState().snooze(['a'], new Date(Date.now() + 3 * 86_400_000));
    t.mail.getState().snooze(['b'], new Date(Date.now() + 45_000));
    await vi.advanceTimersByTimeAsync(44_999);
    expect(ticks).toHaveLength(1);
    expect(folderOf('b')).toBe('snoozed');
    await vi.advanceTimersByTimeAsync(1);
    expect(ticks).toEqual([ticks[0], Date.now()]);
    expect([folderOf('a'), folderOf('b')]).toEqual(['snoozed', 'inbox']);
    // The snooze days away: one look every ten minutes, not every 30 s.
    await vi.advanceTimersByTimeAsync(600_000);
    expect(ticks).toHaveLength(3);
    t.mail.getState().snooze(['a'], new Date(Date.now() + 60_000));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(folderOf('a')).toBe('inbox');
    expect(ticks).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1_000); // the save
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a later init first pushes the change still waiting for its save, so nothing is lost', async () => {
    const { mail, store } = await started();
    mail.getState().toggleStar('a');
    await mail.getState().init();
    expect(store.stored?.messages.find((m) => m.id === 'a')?.starred).toBe(true);
    expect(mail.getState().mailbox?.messages.find((m) => m.id === 'a')?.starred).toBe(true);
  });

  it('a letter window retries its load until its message is there', async () => {
    const stored = baseMailbox();
    const t = testEnv(mailboxWith([message('a')]), { search: '?letter=late', desktop: () => true });
    const init = t.mail.getState().init();
    await vi.advanceTimersByTimeAsync(600);
    t.store.stored = { ...stored, messages: [message('late'), ...stored.messages] };
    await vi.advanceTimersByTimeAsync(400);
    await init;
    expect(t.mail.getState().mailbox?.messages.some((m) => m.id === 'late')).toBe(true);
  });
});

describe('fetching and merging', () => {
  it('keeps the same mailbox and starts no save when a fetch brings nothing new', async () => {
    const { mail, transport } = await started();
    const before = mail.getState().mailbox;
    await mail.getState().refreshInbox();
    await vi.advanceTimersByTimeAsync(1000);
    expect(mail.getState().mailbox).toBe(before);
    expect(transport.pushed).toHaveLength(0);
  });

  it('refreshing while a fetch runs returns at once', async () => {
    const { mail, transport } = await started();
    let release!: (m: Mailbox) => void;
    const fetch = vi.spyOn(transport, 'fetch').mockImplementation(() => new Promise((resolve) => (release = resolve)));
    const first = mail.getState().refreshInbox();
    await mail.getState().refreshInbox();
    expect(fetch).toHaveBeenCalledTimes(1);
    release(baseMailbox());
    await first;
    expect(toastLog.some((t) => t.title === 'No se pudo buscar correo nuevo')).toBe(false);
  });

  it('rebases the first fetch on queued local changes and pushes only those and the rules', async () => {
    const stored = mailboxWith([message('a'), message('b')], {
      accounts: [account('acc-1')],
      rules: [{ id: 'r', name: 'r', enabled: true, conditions: [{ field: 'subject', op: 'contains', value: 'Factura' }], actions: [{ kind: 'star' }] }],
    });
    const t = testEnv(stored);
    const initPush: string[] = [];
    t.queue.ops = [
      { kind: 'put', message: { ...message('a'), unread: false } },
      { kind: 'drop', id: 'b' },
    ];
    const fetch = vi.spyOn(t.transport, 'fetch');
    let release!: (m: Mailbox) => void;
    fetch.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    await t.mail.getState().init();
    await vi.advanceTimersByTimeAsync(0);
    initPush.push(...t.transport.pushed.flat().map((op) => `${op.kind}:${op.kind === 'put' ? op.message.id : op.kind === 'drop' ? op.id : ''}`));
    t.transport.pushed = [];
    const server = { ...stored, messages: [message('n1', { subject: 'Factura 1' }), message('n2'), message('n3'), ...stored.messages] };
    release(server);
    await vi.advanceTimersByTimeAsync(0);
    const ids = t.mail.getState().mailbox!.messages.map((m) => m.id);
    expect(ids).toEqual(['n1', 'n2', 'n3', 'a']);
    expect(t.mail.getState().mailbox!.messages[0].starred).toBe(true);
    await vi.advanceTimersByTimeAsync(250);
    const last = t.transport.pushed.at(-1)!;
    expect(last.map((op) => `${op.kind}:${op.kind === 'put' ? op.message.id : op.kind === 'drop' ? op.id : ''}`).sort()).toEqual(['put:n1']);
    expect(initPush).toEqual(['put:a', 'drop:b']);
  });

  it('does not bring back a message deleted locally from a later poll', async () => {
    const t = await started();
    let open!: () => void;
    t.transport.gate = new Promise((resolve) => (open = resolve));
    t.mail.getState().burn(['c']);
    await vi.advanceTimersByTimeAsync(1240 + 250);
    expect(t.mail.getState().mailbox!.messages.map((m) => m.id)).toEqual(['a', 'b']);
    t.mail.getState().mergeFetched(baseMailbox(), { rebase: false });
    expect(t.mail.getState().mailbox!.messages.map((m) => m.id)).toEqual(['a', 'b']);
    open();
  });
});

describe('the demonstration source', () => {
  it('publishes the test hook only for the simulated source', async () => {
    const { FakeTransport } = await import('../demo/fakeTransport');
    const fake = new FakeTransport({ storage: null, seed: () => baseMailbox() });
    const t = testEnv(baseMailbox(), { transport: fake });
    await t.mail.getState().init();
    const hook = t.published.__pelmora as { transport: string; deliver(s?: string): Promise<void>; pending(): number };
    expect(hook.transport).toBe('fake');
    await hook.deliver('Hola');
    expect(t.mail.getState().mailbox!.messages[0]).toMatchObject({ id: 'remote-0001', subject: 'Hola' });
    const seed = testEnv(baseMailbox());
    await seed.mail.getState().init();
    expect(seed.published.__pelmora).toBeUndefined();
  });
});

describe('notices', () => {
  it('a notice opens its message once, also after several reloads, and a summary shows the inbox', async () => {
    let click: ((key: string) => void) | null = null;
    const t = testEnv(baseMailbox(), {
      onNotificationClick: (handler) => {
        click = handler;
      },
    });
    await t.mail.getState().init();
    await t.mail.getState().init();
    await t.mail.getState().init();
    expect(t.listeners.get('notice:open')).toHaveLength(1);
    expect(t.listeners.get('notice:action')).toHaveLength(1);
    t.mail.setState({ folder: 'trash', page: 'settings' });
    t.fire('notice:open', 'b', 'native');
    expect(t.mail.getState()).toMatchObject({ page: 'mail', folder: 'inbox', openId: 'b' });
    t.mail.setState({ page: 'settings' });
    t.fire('notice:open', 'summary', 'native');
    expect(t.mail.getState()).toMatchObject({ page: 'mail', folder: 'inbox', view: 'desk' });
    click!('c');
    expect(t.mail.getState().openId).toBe('c');
  });
});

describe('arrivals', () => {
  it('announces new mail once and woken mail as returning', async () => {
    const announced: string[] = [];
    const snoozed = message('s', { folder: 'snoozed', snoozedUntil: new Date(2026, 2, 18, 10, 1).toISOString() });
    const t = await started(mailboxWith([message('a'), snoozed], { accounts: [account('acc-1')] }), {
      announce: (messages: { id: string }[], _s: unknown, _r: unknown, returning: boolean) => announced.push(...messages.map((m) => `${m.id}:${returning}`)),
    });
    const fetched = { ...t.mail.getState().mailbox!, messages: [message('n'), ...t.mail.getState().mailbox!.messages] };
    t.mail.getState().mergeFetched(fetched);
    t.mail.getState().mergeFetched({ ...fetched, messages: [message('n2'), ...fetched.messages] });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(announced).toEqual(['n:false', 'n2:false', 's:true']);
  });

  it('judges one server message once across windows, and announces it again when it wakes', async () => {
    const list = createAnnouncedList(new MemoryStorage());
    const announced: string[] = [];
    const announce = (messages: { id: string }[], _s: unknown, _r: unknown, returning: boolean) =>
      announced.push(...messages.map((m) => `${m.id}:${returning}`));
    const first = await started(baseMailbox(), { announced: list, announce });
    const second = await started(baseMailbox(), { announced: list, announce });
    const copy = (id: string) => message(id, { remoteMessageId: '<Same@Server>' });
    first.mail.getState().mergeFetched({ ...first.mail.getState().mailbox!, messages: [copy('x1')] });
    second.mail.getState().mergeFetched({ ...second.mail.getState().mailbox!, messages: [copy('x2')] });
    expect(announced).toEqual(['x1:false']);
    expect(list.read()).toEqual(['m:same@server']);
    first.mail.getState().snooze(['x1'], new Date(2026, 2, 18, 10, 1).toISOString());
    await vi.advanceTimersByTimeAsync(60_000);
    expect(announced).toEqual(['x1:false', 'x1:true']);
  });
});

class MemoryStorage {
  private items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

describe('one fetch guard', () => {
  it("a source's poll that falls during the first fetch does not fetch", async () => {
    let guard!: (fetch: () => Promise<void>) => Promise<boolean>;
    const t = testEnv(baseMailbox());
    let release!: (m: Mailbox) => void;
    const fetch = vi.spyOn(t.transport, 'fetch').mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    Object.assign(t.transport, {
      watch: (_cb: unknown, g: typeof guard) => {
        guard = g;
        return () => undefined;
      },
    });
    await t.mail.getState().init();
    let polled = false;
    expect(
      await guard(async () => {
        polled = true;
      }),
    ).toBe(false);
    await t.mail.getState().refreshInbox();
    expect([polled, fetch.mock.calls.length]).toEqual([false, 1]);
    release(baseMailbox());
    await vi.advanceTimersByTimeAsync(0);
    expect(
      await guard(async () => {
        polled = true;
      }),
    ).toBe(true);
    expect(polled).toBe(true);
  });
});

describe('between windows', () => {
  it('a letter window forwards what changed and says "mailbox-changed" only after the forward', async () => {
    const order: string[] = [];
    let release!: () => void;
    const t = testEnv(baseMailbox(), {
      search: '?letter=a',
      desktop: () => true,
      emitToMain: async (event) => {
        order.push(`start:${event}`);
        if (event === 'mail-operations') await new Promise<void>((resolve) => (release = resolve));
        order.push(`done:${event}`);
      },
    });
    await t.mail.getState().init();
    t.mail.getState().markRead(['a']);
    await vi.advanceTimersByTimeAsync(250);
    t.mail.getState().mergeFetched(baseMailbox([message('new'), message('a'), message('b'), message('c')]));
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['start:mail-operations']);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(order).toEqual(['start:mail-operations', 'done:mail-operations', 'start:mailbox-changed', 'done:mailbox-changed']);
    expect(t.transport.pushed).toHaveLength(0);
  });

  it('a forward that fails becomes the sync error', async () => {
    const t = testEnv(baseMailbox(), {
      search: '?compose=new',
      desktop: () => true,
      emitToMain: async () => {
        throw 'sin ventana principal';
      },
    });
    await t.mail.getState().init();
    t.mail.getState().toggleStar('a');
    await vi.advanceTimersByTimeAsync(250);
    expect(t.mail.getState()).toMatchObject({ syncError: 'sin ventana principal', pendingOps: 1 });
  });

  it('the main window accepts operations only from letter and compose windows, and only well formed', async () => {
    const t = await started();
    const read = { ...message('a'), unread: false };
    t.fire('mail-operations', [{ kind: 'put', message: read, fields: ['unread'] }], 'main');
    t.fire('mail-operations', [{ kind: 'put', message: { id: 'a' } }], 'letter-a');
    t.fire('mail-operations', [], 'letter-a');
    t.fire('mail-operations', { kind: 'drop', id: 'a' }, 'letter-a');
    expect(t.mail.getState().mailbox!.messages[0].unread).toBe(true);
    t.fire('mail-operations', [{ kind: 'put', message: read, fields: ['unread'] }], 'letter-a');
    expect(t.mail.getState().mailbox!.messages[0].unread).toBe(false);
  });

  it("applies forwarded fields only, idempotently, without reverting the main window's own edits", async () => {
    const t = await started();
    const letterBase = t.mail.getState().mailbox!;
    const inLetter = { ...letterBase, messages: letterBase.messages.map((m) => (m.id === 'a' ? { ...m, unread: false } : m)) };
    const ops = forwardOps(letterBase, inLetter);
    t.mail.getState().toggleStar('a'); // edited meanwhile in the main window
    t.mail.getState().applyRemote(ops);
    const once = t.mail.getState().mailbox;
    t.mail.getState().applyRemote(ops);
    expect(t.mail.getState().mailbox).toBe(once);
    expect(once!.messages[0]).toMatchObject({ unread: false, starred: true });
  });

  it("takes only the letter window size from another window's settings, and rules record by record", async () => {
    const t = await started();
    const other = t.mail.getState().mailbox!;
    const rule = { id: 'r1', name: 'x', enabled: true, conditions: [], actions: [] };
    const changed = { ...other, rules: [rule], settings: { ...other.settings, theme: 'dark' as const, letterWindowSize: { width: 900, height: 700 } } };
    t.mail.getState().applyRemote(forwardOps(other, changed));
    const s = t.mail.getState().mailbox!.settings;
    expect([s.theme, s.letterWindowSize]).toEqual([other.settings.theme, { width: 900, height: 700 }]);
    expect(t.mail.getState().mailbox!.rules).toEqual([rule]);
  });
});
