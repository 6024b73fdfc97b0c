import { mailboxWith, message } from '../model/testkit';
import type { Mailbox, PendingOp } from '../model/types';
import { SyncCoordinator } from './coordinator';
import { SeedTransport } from './seedTransport';
import { MemoryMailboxStore, MemoryQueueStore } from './stores';

function setup(stored: Mailbox = mailboxWith([message('a'), message('b')])) {
  const store = new MemoryMailboxStore(stored);
  const queue = new MemoryQueueStore();
  const transport = new SeedTransport(store);
  const coordinator = new SyncCoordinator(transport, queue);
  return { store, queue, transport, coordinator };
}

describe('SyncCoordinator', () => {
  it('has nothing pending and pushes nothing before the first load', async () => {
    const { coordinator, transport } = setup();
    expect(coordinator.pending(mailboxWith([]))).toEqual([]);
    await coordinator.persist(mailboxWith([]));
    expect(transport.stats().pushes).toBe(0);
  });

  it('pushes the difference once and then has nothing pending', async () => {
    const { coordinator, transport, store } = setup();
    const loaded = await coordinator.loadLocal();
    const changed = { ...loaded, messages: [{ ...loaded.messages[0], unread: false }, loaded.messages[1]] };
    await coordinator.persist(changed);
    expect(transport.stats()).toMatchObject({ pushes: 1, lastPush: { added: 0, changed: 1, removed: 0 } });
    expect(store.stored?.messages[0].unread).toBe(false);
    expect(coordinator.pending(changed)).toEqual([]);
    await coordinator.persist(changed);
    expect(transport.stats().pushes).toBe(1);
  });

  it('queues a failed push, keeps the old acknowledged state and re-applies the queue after a restart', async () => {
    const { coordinator, transport, queue, store } = setup();
    const loaded = await coordinator.loadLocal();
    const changed = { ...loaded, messages: [loaded.messages[1]] };
    transport.push = async () => {
      throw 'sin conexión';
    };
    await expect(coordinator.persist(changed)).rejects.toBe('sin conexión');
    expect(queue.ops).toEqual([{ kind: 'drop', id: 'a' }]);
    expect(coordinator.pending(changed)).toEqual([{ kind: 'drop', id: 'a' }]);

    const again = new SyncCoordinator(new SeedTransport(store), queue);
    const reloaded = await again.loadLocal();
    expect(reloaded.messages.map((m) => m.id)).toEqual(['b']);
    expect(again.pending(reloaded)).toEqual([{ kind: 'drop', id: 'a' }]);
    await again.persist(reloaded);
    expect(queue.ops).toEqual([]);
    expect(store.stored?.messages.map((m) => m.id)).toEqual(['b']);
  });

  it('has the operations in the queue while the push waits, so a process killed meanwhile keeps them', async () => {
    const { coordinator, transport, queue, store } = setup();
    const loaded = await coordinator.loadLocal();
    const changed = { ...loaded, messages: [{ ...loaded.messages[0], starred: true }, loaded.messages[1]] };
    const push = transport.push.bind(transport);
    let release = () => undefined as void;
    transport.push = (ops) => new Promise<void>((resolve) => (release = () => void push(ops).then(resolve)));
    const persisting = coordinator.persist(changed);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(queue.ops).toMatchObject([{ kind: 'put', message: { id: 'a', starred: true } }]);

    // Started again over what was written: the change is there and still to be pushed.
    const again = new SyncCoordinator(new SeedTransport(store), queue);
    const reloaded = await again.loadLocal();
    expect(reloaded.messages[0].starred).toBe(true);
    expect(again.pending(reloaded)).toMatchObject([{ kind: 'put', message: { id: 'a', starred: true } }]);

    release();
    await persisting;
    expect(queue.ops).toEqual([]);
    expect(store.stored?.messages[0].starred).toBe(true);
  });

  it('has the server changes in the queue while a local write waits ahead of their push', async () => {
    const { coordinator, transport, queue } = setup();
    const loaded = await coordinator.loadLocal();
    const [a, b] = loaded.messages;
    const applyLocal = transport.applyLocal.bind(transport);
    let release = () => undefined as void;
    transport.applyLocal = (ops) => new Promise<void>((resolve) => (release = () => void applyLocal(ops).then(resolve)));
    const changed = {
      ...loaded,
      messages: [
        { ...a, body: ['texto nuevo'] },
        { ...b, starred: true },
      ],
    };
    const persisting = coordinator.persist(changed);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(queue.ops).toMatchObject([{ kind: 'put', message: { id: 'b', starred: true } }]);
    release();
    await persisting;
    expect(queue.ops).toEqual([]);
  });

  it('has a change that waits behind a running push in the queue too, and only it once that push is through', async () => {
    const { coordinator, transport, queue, store } = setup();
    const loaded = await coordinator.loadLocal();
    const [a, b] = loaded.messages;
    const push = transport.push.bind(transport);
    const releases: (() => void)[] = [];
    transport.push = (ops) => new Promise<void>((resolve) => releases.push(() => void push(ops).then(resolve)));
    const first = { ...loaded, messages: [{ ...a, starred: true }, b] };
    const second = { ...first, messages: [first.messages[0], { ...b, unread: false }] };
    const pushing = coordinator.persist(first);
    await new Promise((resolve) => setTimeout(resolve, 0));
    // The window's loop hands the second mailbox over only when the first push ends.
    await coordinator.writeAhead(second);
    expect(queue.ops).toMatchObject([
      { kind: 'put', message: { id: 'a', starred: true } },
      { kind: 'put', message: { id: 'b', unread: false } },
    ]);
    // Started again over what was written: both changes are there.
    const again = new SyncCoordinator(new SeedTransport(new MemoryMailboxStore(store.stored)), queue);
    expect((await again.loadLocal()).messages.map((m) => [m.starred, m.unread])).toEqual([
      [true, true],
      [false, false],
    ]);

    releases[0]();
    await pushing;
    expect(queue.ops).toMatchObject([{ kind: 'put', message: { id: 'b', unread: false } }]);
    const next = coordinator.persist(second);
    await new Promise((resolve) => setTimeout(resolve, 0));
    releases[1]();
    await next;
    expect(queue.ops).toEqual([]);
    expect(store.stored?.messages.map((m) => [m.starred, m.unread])).toEqual([
      [true, true],
      [false, false],
    ]);
  });

  it('keeps the waiting change in the queue when the running push fails', async () => {
    const { coordinator, transport, queue } = setup();
    const loaded = await coordinator.loadLocal();
    const [a, b] = loaded.messages;
    let fail = () => undefined as void;
    transport.push = () => new Promise<void>((_, reject) => (fail = () => reject('sin conexión')));
    const first = { ...loaded, messages: [{ ...a, starred: true }, b] };
    const second = { ...first, messages: [first.messages[0], { ...b, unread: false }] };
    const pushing = coordinator.persist(first);
    await new Promise((resolve) => setTimeout(resolve, 0));
    await coordinator.writeAhead(second);
    fail();
    await expect(pushing).rejects.toBe('sin conexión');
    expect(queue.ops.map((op) => op.kind === 'put' && op.message.id)).toEqual(['a', 'b']);
  });

  it('writes local-only changes here and never sends them, also when the push of the rest fails', async () => {
    const { coordinator, transport, queue, store } = setup();
    const sent: PendingOp[][] = [];
    const push = transport.push.bind(transport);
    let fail = false;
    transport.push = async (ops) => {
      sent.push([...ops]);
      if (fail) throw 'sin conexión';
      return push(ops);
    };
    const loaded = await coordinator.loadLocal();
    const [a, b] = loaded.messages;
    const drafted = { ...loaded, messages: [{ ...a, body: ['texto nuevo'] }, b] };
    await coordinator.persist(drafted);
    expect(sent).toEqual([]);
    expect(store.stored?.messages[0].body).toEqual(['texto nuevo']);
    expect(coordinator.pending(drafted)).toEqual([]);

    fail = true;
    const both = {
      ...drafted,
      messages: [
        { ...drafted.messages[0], sendAttempts: 2 },
        { ...b, unread: false },
      ],
    };
    await expect(coordinator.persist(both)).rejects.toBe('sin conexión');
    expect(sent).toEqual([[{ kind: 'put', message: both.messages[1] }]]);
    expect(queue.ops).toEqual([{ kind: 'put', message: both.messages[1] }]);
    expect(store.stored?.messages[0].sendAttempts).toBe(2);
    expect(store.stored?.messages[1].unread).toBe(true);
    expect(coordinator.pending(both)).toEqual([{ kind: 'put', message: both.messages[1] }]);

    // After a restart the local change is in the store and only the sent part is pending.
    const again = new SyncCoordinator(new SeedTransport(store), queue);
    const reloaded = await again.loadLocal();
    expect(reloaded.messages.map((m) => [m.sendAttempts, m.unread])).toEqual([
      [2, true],
      [undefined, false],
    ]);
    expect(again.pending(reloaded).map((op) => op.kind === 'put' && op.message.id)).toEqual(['b']);
  });

  it('loads only the asked messages with their threads', async () => {
    const { coordinator } = setup(mailboxWith([message('a', { threadId: 't' }), message('b', { threadId: 't' }), message('c')]));
    expect((await coordinator.loadLocal(['a'])).messages.map((m) => m.id)).toEqual(['a', 'b']);
  });

  it('adopts fetched messages so that only later changes to them are pushed', async () => {
    const { coordinator } = setup();
    const loaded = await coordinator.loadLocal();
    const fetched = { ...loaded, messages: [message('new'), ...loaded.messages] };
    coordinator.adopt(fetched);
    expect(coordinator.pending(fetched)).toEqual([]);
    const starred = { ...fetched, messages: [{ ...fetched.messages[0], starred: true }, ...fetched.messages.slice(1)] };
    expect(coordinator.pending(starred).map((op: PendingOp) => op.kind)).toEqual(['put']);
  });

  it('restores without pushing and empties the queue', async () => {
    const { coordinator, transport, queue, store } = setup();
    await coordinator.loadLocal();
    queue.ops = [{ kind: 'drop', id: 'a' }];
    const restored = await coordinator.restore(mailboxWith([message('r')]));
    expect(transport.stats().pushes).toBe(0);
    expect(queue.ops).toEqual([]);
    expect(store.stored?.messages.map((m) => m.id)).toEqual(['r']);
    expect(coordinator.pending(restored)).toEqual([]);
  });
});

describe('SeedTransport', () => {
  it('seeds an empty store once, resets to the seed and counts', async () => {
    const store = new MemoryMailboxStore(null);
    const transport = new SeedTransport(store, () => mailboxWith([message('seeded')]));
    expect((await transport.fetch()).messages.map((m) => m.id)).toEqual(['seeded']);
    await transport.push([{ kind: 'put', message: message('x') }]);
    expect((await transport.fetch()).messages.map((m) => m.id)).toEqual(['x', 'seeded']);
    expect((await transport.reset()).messages.map((m) => m.id)).toEqual(['seeded']);
    expect(transport.stats()).toEqual({ fetches: 2, pushes: 1, resets: 1, lastPush: { added: 1, changed: 0, removed: 0 } });
  });
});

describe('transportChoice', () => {
  it.each([
    ['', false, { kind: 'seed' }],
    ['', true, { kind: 'imap' }],
    ['?transport=fake&latency=0&fail=bogus', true, { kind: 'fake' }],
    ['?transport=FAKE', false, { kind: 'seed' }],
    ['?transport=fake&latency=1500&fail=push', false, { kind: 'fake', latency: 1500, failure: 'push' }],
    ['?transport=seed&latency=-3&fail=token', true, { kind: 'seed', failure: 'token' }],
  ])(
    '%s (desktop %s)',
    async (search, desktop, choice) => {
      const { transportChoice } = await import('../sync/choice');
      expect(transportChoice(search, desktop)).toEqual(choice);
      // The first case loads the transports' modules; a busy machine needs more than the default.
    },
    30_000,
  );
});
