// No web storage at all (node environment): the page keeps working from memory.
import { emptyMailbox } from '../model/mailbox';
import { LocalMailboxStore, LocalQueueStore } from './localStores';

describe('without web storage', () => {
  it('loads what the same page saved', async () => {
    expect(typeof localStorage).toBe('undefined');
    const store = new LocalMailboxStore();
    await store.save(emptyMailbox());
    expect(await store.load()).toEqual(emptyMailbox());
    const queue = new LocalQueueStore();
    await queue.save([{ kind: 'drop', id: 'x' }]);
    expect(await queue.load()).toEqual([{ kind: 'drop', id: 'x' }]);
  });
});
