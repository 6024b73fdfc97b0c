import {
  chapterOf,
  isFirstStep,
  nextMove,
  normalizeTourDone,
  openingState,
  previousState,
  progressOf,
  tourChapters,
  tourSteps,
  unavailableState,
} from './chapters';
import { cardWidth, holeOf, placeCard } from './placement';

const ids = tourChapters.map((c) => c.id);
// Two accounts: every step's element can exist.
const full = { accounts: 2 };

describe('the chapters', () => {
  it('are eight with 31 steps in their order', () => {
    expect(ids).toEqual(['accounts', 'mail', 'contacts', 'calendar', 'writing', 'notifications', 'import', 'settings']);
    expect(tourChapters.map((c) => c.steps.length)).toEqual([5, 4, 3, 6, 4, 3, 2, 4]);
    expect(tourSteps).toHaveLength(31);
    expect(tourSteps[3]).toMatchObject({
      id: 'accounts.form',
      anchor: '[data-account-add]',
      title: 'tour.accounts.form.title',
      place: { page: 'settings', section: 'accounts' },
    });
    expect(tourSteps.filter((s) => s.place.compose).map((s) => s.id)).toEqual(['writing.fields', 'writing.signature', 'writing.send']);
  });

  it('refuses an unknown chapter by name', () => {
    expect(() => chapterOf('inbox')).toThrow('Capítulo de tutorial desconocido: inbox');
  });

  it.each([
    ['not a list', 'mail', []],
    ['unknown ids and duplicates', ['settings', 'nope', 'mail', 'settings', 3], ['mail', 'settings']],
    ['null', null, []],
  ])('reads %s as known ids in chapter order', (_, stored, read) => {
    expect(normalizeTourDone(stored)).toEqual(read);
  });

  it('counts progress within the chapter and among the chapters', () => {
    expect(progressOf({ chapter: 'calendar', index: 2 }, full)).toEqual({ chapterStep: 3, chapterTotal: 6, chapterPosition: 4, chapterCount: 8 });
  });
});

describe('moving', () => {
  it('finishes a chapter into the first pending one, which may lie before it', () => {
    expect(nextMove({ chapter: 'calendar', index: 5 }, ['mail'], full)).toEqual({ state: { chapter: 'accounts', index: 0 }, done: ['mail', 'calendar'] });
    expect(nextMove({ chapter: 'calendar', index: 1 }, [], full)).toEqual({ state: { chapter: 'calendar', index: 2 }, done: [] });
    expect(nextMove({ chapter: 'settings', index: 3 }, ids.slice(0, 7), full).state).toBeNull();
  });

  it('goes back into the last step of the chapter before, and out at the very first step', () => {
    expect(previousState({ chapter: 'mail', index: 0 }, full)).toEqual({ chapter: 'accounts', index: 4 });
    expect(previousState({ chapter: 'mail', index: 2 }, full)).toEqual({ chapter: 'mail', index: 1 });
    expect(previousState({ chapter: 'accounts', index: 0 }, full)).toBeNull();
  });

  it('skips an unavailable step without marking its chapter', () => {
    expect(unavailableState({ chapter: 'mail', index: 1 }, [], full)).toEqual({ chapter: 'mail', index: 2 });
    expect(unavailableState({ chapter: 'mail', index: 3 }, [], full)).toEqual({ chapter: 'accounts', index: 0 });
    expect(
      unavailableState(
        { chapter: 'mail', index: 3 },
        ids.filter((id) => id !== 'mail'),
        full,
      ),
    ).toBeNull();
  });
});

describe('steps whose element cannot exist with this mailbox', () => {
  // The account tabs come with a second account; the other steps need none.
  it.each([
    [0, 4],
    [1, 4],
    [2, 5],
  ])('with %i accounts the first chapter has %i steps and its last one finishes it', (accounts, total) => {
    const ctx = { accounts };
    const last = { chapter: 'accounts', index: total - 1 };
    expect(progressOf(last, ctx)).toMatchObject({ chapterStep: total, chapterTotal: total });
    expect(nextMove(last, [], ctx)).toEqual({ state: { chapter: 'mail', index: 0 }, done: ['accounts'] });
    expect(nextMove({ chapter: 'accounts', index: 3 }, [], ctx).done).toEqual(total === 4 ? ['accounts'] : []);
  });

  it('are passed over going back and at the start, and leave the tour whole otherwise', () => {
    const one = { accounts: 1 };
    expect(previousState({ chapter: 'mail', index: 0 }, one)).toEqual({ chapter: 'accounts', index: 3 });
    expect(unavailableState({ chapter: 'accounts', index: 3 }, [], one)).toEqual({ chapter: 'mail', index: 0 });
    expect(openingState(['mail'], one)).toEqual({ chapter: 'accounts', index: 0 });
    expect(openingState(ids, one)).toBeNull();
    expect(isFirstStep({ chapter: 'accounts', index: 0 }, one)).toBe(true);
    expect(isFirstStep({ chapter: 'mail', index: 0 }, one)).toBe(false);
    // The walk with one account: every chapter ends with Next and the tour closes after the last.
    let state = openingState([], one);
    let done: string[] = [];
    const walked: string[] = [];
    while (state && walked.length < 40) {
      walked.push(`${state.chapter}.${state.index}`);
      ({ state, done } = nextMove(state, done, one));
    }
    expect(walked).toHaveLength(30);
    expect(walked).not.toContain('accounts.4');
    expect(done).toEqual(ids);
  });
});

describe('the card beside its element', () => {
  const win = { width: 1000, height: 700 };
  const card = { width: 356, height: 190 };
  it.each([
    ['below when it fits', { top: 100, left: 100, width: 200, height: 40 }, 'below', { top: 158, left: 94 }],
    ['above near the bottom', { top: 600, left: 100, width: 200, height: 40 }, 'above', { top: 392, left: 94 }],
    ['to the right when neither fits', { top: 200, left: 100, width: 200, height: 400 }, 'right', { top: 194, left: 318 }],
    ['to the left near the bottom-right corner', { top: 200, left: 700, width: 280, height: 400 }, 'left', { top: 194, left: 326 }],
  ])('goes %s', (_, rect, side, at) => {
    const placed = placeCard(holeOf(rect, win), card, win);
    expect(placed).toEqual({ ...at, side });
  });

  it('cuts the hole at the window edges and narrows the card in a small window', () => {
    expect(holeOf({ top: 2, left: -10, width: 50, height: 800 }, win)).toEqual({ top: 0, left: 0, width: 46, height: 700 });
    expect(cardWidth(360)).toBe(336);
    expect(cardWidth(1200)).toBe(356);
  });
});
