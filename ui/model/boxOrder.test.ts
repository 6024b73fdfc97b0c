import { boxOrder } from './boxOrder';
import { message } from './testkit';

describe('boxOrder', () => {
  const at = (id: string, thread: string, day: number) => message(id, { threadId: thread, date: `2026-03-${String(day).padStart(2, '0')}T10:00:00.000Z` });
  const mail = [at('a1', 'a', 1), at('x', 'x', 9), at('a3', 'a', 3), at('b1', 'b', 2), at('a2', 'a', 2), at('b2', 'b', 5), at('y', 'y', 4)];

  it('puts piles first, each latest then oldest to newest, then the rest newest first', () => {
    expect(boxOrder(mail, true).map((m) => m.id)).toEqual(['b2', 'b1', 'a3', 'a1', 'a2', 'x', 'y']);
  });
  it('is newest first without piles', () => {
    expect(boxOrder(mail, false).map((m) => m.id)).toEqual(['x', 'b2', 'y', 'a3', 'b1', 'a2', 'a1']);
  });
});
