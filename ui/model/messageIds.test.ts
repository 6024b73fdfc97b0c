import { message } from './testkit';
import { idsGrown, idsOf } from './messageIds';

const list = (...ids: string[]) => ids.map((id) => message(id));
const sorted = (ids: ReadonlySet<string>) => [...ids].sort();

describe('the ids of a list of messages', () => {
  it('gives each list its own ids, the same set while the list stands', () => {
    const a = list('a', 'b');
    const b = list('a', 'c');
    expect(sorted(idsOf(a))).toEqual(['a', 'b']);
    expect(sorted(idsOf(b))).toEqual(['a', 'c']);
    expect(idsOf(a)).toBe(idsOf(a));
    expect(sorted(idsOf([]))).toEqual([]);
  });

  it.each([
    ['appended', ['c', 'd'], true],
    ['put first', ['c', 'd'], false],
    ['nothing added', [], true],
  ])('a grown list (%s) has the ids of both, and the list it grew from keeps its own', (_, addedIds, after) => {
    const before = list('a', 'b');
    const added = list(...(addedIds as string[]));
    const next = after ? [...before, ...added] : [...added, ...before];
    idsOf(before);
    const grown = idsGrown(before, next, added);
    expect(sorted(grown)).toEqual(['a', 'b', ...(addedIds as string[])]);
    expect(idsOf(next)).toBe(grown);
    expect(sorted(idsOf(before))).toEqual(['a', 'b']);
  });

  it('counts a grown list afresh when the list it grew from was never counted', () => {
    const before = list('a');
    const next = [...before, ...list('b')];
    expect(sorted(idsGrown(before, next, list('b')))).toEqual(['a', 'b']);
    expect(sorted(idsOf(before))).toEqual(['a']);
  });
});
