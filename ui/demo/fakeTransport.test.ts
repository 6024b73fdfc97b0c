import { vi } from 'vitest';
import { mailboxWith, message } from '../model/testkit';
import { normalizeMailbox } from '../model/mailbox';
import { FakeTransport, fakeOriginStorageKey } from './fakeTransport';
import { sampleMailbox } from './sample';

class MemoryStorage {
  data = new Map<string, string>();
  getItem(key: string) {
    return this.data.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.data.set(key, value);
  }
  removeItem(key: string) {
    this.data.delete(key);
  }
}

const seed = () => sampleMailbox({ anchor: new Date(2026, 2, 18, 10, 30) });
const make = (over: ConstructorParameters<typeof FakeTransport>[0] = {}) =>
  new FakeTransport({ seed, storage: new MemoryStorage() as unknown as Storage, ...over });

describe('FakeTransport', () => {
  it('hands out copies, counts and mirrors into session storage', async () => {
    const storage = new MemoryStorage();
    const t = make({ storage: storage as unknown as Storage });
    expect(await t.peek()).toBeNull();
    const a = await t.fetch();
    const b = await t.fetch();
    expect(a).not.toBe(b);
    expect(a).toEqual(b);
    expect(t.stats()).toEqual({ fetches: 2, pushes: 0, resets: 0 });
    expect(storage.data.has(fakeOriginStorageKey)).toBe(true);
    const again = make({ storage: storage as unknown as Storage, seed: () => mailboxWith([]) });
    expect((await again.fetch()).messages.length).toBe(a.messages.length);
  });

  it('seeds from the sample file by default, the same mailbox as the sample completed', async () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 18, 10, 30), toFake: ['Date'] });
    try {
      const fetched = await new FakeTransport({ storage: null }).fetch();
      expect(fetched).toEqual(normalizeMailbox(sampleMailbox()));
      expect(fetched.messages.length).toBeGreaterThan(10);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a delivery and a push asked together on a fresh server both land on the one seeded mailbox', async () => {
    const t = new FakeTransport({ storage: null, seed: async () => mailboxWith([message('a'), message('b')]) });
    const [, delivered] = await Promise.all([t.push([{ kind: 'drop', id: 'a' }]), t.deliver(), t.fetch()]);
    expect(delivered.messages.map((m) => m.id)).toContain('remote-0001');
    expect((await t.fetch()).messages.map((m) => m.id).sort()).toEqual(['b', 'remote-0001']);
  });

  it('delivers remote-0001 and remote-0002 first and tells the watchers', async () => {
    const t = make();
    const seen: string[] = [];
    t.watch((m) => seen.push(m.messages[0].id));
    await t.deliver();
    const m = await t.deliver({ subject: 'Otro' });
    expect(m.messages.slice(0, 2).map((x) => x.id)).toEqual(['remote-0002', 'remote-0001']);
    expect(m.messages[0].subject).toBe('Otro');
    expect(m.messages[1].subject).toBe('Llegó un correo del origen');
    expect(seen).toEqual(['remote-0001', 'remote-0002']);
  });

  it.each([
    ['fetch', true, false, false],
    ['push', false, true, false],
    ['send', false, false, true],
    ['all', true, true, true],
    ['none', false, false, false],
  ])('under %s fails fetch=%s push=%s send=%s', async (failure, fetchFails, pushFails, sendFails) => {
    const t = make();
    await t.fetch();
    t.failNext(failure);
    const fetched = t.fetch().then(
      () => false,
      (e: Error) => e.message === 'El origen no respondió (fetch)',
    );
    const pushed = t.push([{ kind: 'put', message: message('n') }]).then(
      () => false,
      (e: Error) => e.message === 'El origen no respondió (push)',
    );
    const sent = await t.send(message('s'), { id: 'acc-work', email: 'w@x.example' } as never);
    expect([await fetched, await pushed, !sent.ok]).toEqual([fetchFails, pushFails, sendFails]);
    if (sendFails) expect(sent).toEqual({ ok: false, code: 'unreachable', detail: 'El origen no respondió (send)' });
  });

  it('under "token" raises one fetch alert, then a send alert, and a clean fetch clears it', async () => {
    const t = make({ failure: 'token' });
    const reports: number[] = [];
    t.watchAlerts((list) => reports.push(list.length));
    await t.fetch();
    await t.fetch();
    expect(t.alerts()).toMatchObject([{ accountId: 'acc-personal', code: 'oauth', when: 'fetch' }]);
    const sent = await t.send(message('s'), { id: 'acc-personal', email: 'p@x.example' } as never);
    expect(sent).toEqual({ ok: false, code: 'oauth', detail: 'SMTP · p@x.example: el permiso dejó de servir' });
    expect(t.alerts()[0].when).toBe('send');
    t.failNext('none');
    await t.fetch();
    expect(t.alerts()).toEqual([]);
    expect(reports).toEqual([1, 1, 0]);
  });

  it('records the last push and resets to a fresh seed', async () => {
    const t = make();
    const first = await t.fetch();
    await t.push([
      { kind: 'drop', id: first.messages[0].id },
      { kind: 'put', message: message('n') },
    ]);
    expect(t.stats().lastPush).toEqual({ added: 1, changed: 0, removed: 1 });
    expect((await t.reset()).messages.length).toBe(first.messages.length);
  });

  it('answers a simulated account test', async () => {
    const t = make();
    const form = {
      auth: 'password' as const,
      password: 'abc',
      email: 'a@b.example',
      imap: { host: 'imap.b.example', port: 993, username: '' },
      smtp: { host: 'smtp', port: 587, username: '' },
      pop3: { host: '', port: 995, username: '' },
    };
    expect(await t.testAccount(form, 'imap')).toEqual({
      protocol: 'imap',
      ok: false,
      key: 'account.test.auth',
      code: 'auth',
      detail: 'IMAP · imap.b.example:993',
    });
    expect(await t.testAccount({ ...form, password: 'abcd' }, 'imap')).toMatchObject({ ok: true, code: 'ok' });
    expect(await t.testAccount(form, 'smtp')).toMatchObject({ ok: false, code: 'unreachable', detail: 'smtp:587' });
    expect(await t.testAccount({ ...form, auth: 'oauth' }, 'smtp')).toMatchObject({ code: 'oauth', detail: 'SMTP · smtp:587' });
  });
});

describe('FakeTransport latency', () => {
  it('waits the latency before answering, counting first', async () => {
    vi.useFakeTimers();
    try {
      const t = make({ latency: 1500 });
      let done = false;
      const fetched = t.fetch().then(() => {
        done = true;
      });
      expect(t.stats().fetches).toBe(1);
      await vi.advanceTimersByTimeAsync(1499);
      expect(done).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await fetched;
      expect(done).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
