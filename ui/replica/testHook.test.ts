import { FakeTransport } from '../demo/fakeTransport';
import { ImapTransport } from '../sync/imapTransport';
import { MemoryMailboxStore } from './stores';
import { installTestHook } from './testHook';

describe('installTestHook', () => {
  const hooks = { pending: () => 3, retry: async () => undefined };

  it('gives a simulated source its window hook and a real one none', async () => {
    const published = new Map<string, unknown>();
    const publish = (name: string, value: unknown) => published.set(name, value);
    expect(installTestHook(new ImapTransport({ store: new MemoryMailboxStore() }), hooks, publish)).toBe(false);
    expect(published.size).toBe(0);
    const fake = new FakeTransport({ storage: null });
    expect(installTestHook(fake, hooks, publish)).toBe(true);
    const hook = published.get('__pelmora') as { transport: string; pending(): number; stats(): { fetches: number }; deliver(s: string): Promise<unknown> };
    expect(hook.transport).toBe('fake');
    expect(hook.pending()).toBe(3);
    await fake.fetch();
    expect(hook.stats().fetches).toBe(1);
    await hook.deliver('Llegó algo');
    expect((await fake.fetch()).messages.some((m) => m.subject === 'Llegó algo')).toBe(true);
  });
});
