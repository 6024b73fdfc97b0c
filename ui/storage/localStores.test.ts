// @vitest-environment jsdom
import { emptyMailbox } from '../model/mailbox';
import { message, mailboxWith } from '../model/testkit';
import type { ShellWindow } from '../bridge/globals';
import { LocalMailboxStore, LocalQueueStore, mailboxStorageKey, queueStorageKey } from './localStores';
import { openMailboxStore, openQueueStore } from './open';
import type { MailboxStore } from './types';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
  delete (window as unknown as ShellWindow).__PELMORA__;
});

describe('web storage stores', () => {
  it('keeps the mailbox under its key and filters threads for loadOnly', async () => {
    const store = new LocalMailboxStore();
    expect((store as MailboxStore).searchMessages).toBeUndefined();
    expect(await store.load()).toBeNull();
    const mb = mailboxWith([message('a', { threadId: 't' }), message('b', { threadId: 't' }), message('c')]);
    await store.save(mb);
    expect(JSON.parse(localStorage.getItem(mailboxStorageKey)!)).toEqual(mb);
    expect((await store.loadOnly(['a']))!.messages.map((m) => m.id)).toEqual(['a', 'b']);
    expect((await store.loadOnly(['zzz']))!.messages).toEqual([]);
    await store.forgetMessages(['b']);
    expect((await new LocalMailboxStore().load())!.messages.map((m) => m.id)).toEqual(['a', 'c']);
    await store.clear();
    expect(localStorage.getItem(mailboxStorageKey)).toBeNull();
    localStorage.setItem(mailboxStorageKey, '{broken');
    expect(await store.load()).toBeNull();
  });

  it('works from memory when storage throws, and drops writes storage refuses', async () => {
    const store = new LocalMailboxStore();
    const mb = emptyMailbox();
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    await store.save(mb);
    expect(await store.load()).toEqual(mb);
    vi.restoreAllMocks();
    // Readable storage that refused the write gives what it holds.
    expect(await store.load()).toBeNull();
  });

  it('keeps the queue and removes the key for an empty one', async () => {
    const queue = new LocalQueueStore();
    expect(await queue.load()).toEqual([]);
    await queue.save([{ kind: 'drop', id: 'x' }]);
    expect(await new LocalQueueStore().load()).toEqual([{ kind: 'drop', id: 'x' }]);
    await queue.save([]);
    expect(localStorage.getItem(queueStorageKey)).toBeNull();
    localStorage.setItem(queueStorageKey, '{"not":"a list"}');
    expect(await queue.load()).toEqual([]);
  });

  it('opens the database stores only inside the shell', () => {
    expect(openMailboxStore().kind).toBe('local');
    expect(openQueueStore().kind).toBe('local');
    (window as unknown as ShellWindow).__PELMORA__ = { key: 'k', label: 'main' };
    expect(openMailboxStore().kind).toBe('sqlite');
    expect(openQueueStore().kind).toBe('sqlite');
  });
});
