// The guided tour's chapters and steps, and how it moves between them. Pure: the store
// and the host apply what these functions answer.

export interface StepPlace {
  page: string;
  section?: string;
  view?: string;
  folder?: string;
  compose?: boolean;
  mode?: string;
}

export interface TourStep {
  id: string;
  chapter: string;
  anchor: string;
  title: string;
  body: string;
  place: StepPlace;
  /** The fewest accounts with which the step's element can exist at all. */
  minAccounts: number;
}

/** What the mailbox holds that decides which steps can be shown. */
export interface TourContext {
  accounts: number;
}

export interface TourChapter {
  id: string;
  title: string;
  hint: string;
  steps: TourStep[];
}

export type TourState = { chapter: string; index: number } | null;

const mail: StepPlace = { page: 'mail' };
const desk: StepPlace = { page: 'mail', view: 'desk', folder: 'inbox' };
const settings = (section: string): StepPlace => ({ page: 'settings', section });
const compose: StepPlace = { page: 'mail', compose: true };

// Each chapter's steps by their name within it; a step's id is the chapter, a dot and the name.
// A fourth entry is the fewest accounts the element needs (the tabs come with a second account).
const table: [string, [string, string, StepPlace, number?][]][] = [
  [
    'accounts',
    [
      ['bar', '[data-top-bar]', mail],
      ['rail', '[data-app-spine]', mail],
      ['add', '[data-settings-section="accounts"]', settings('accounts')],
      ['form', '[data-account-add]', settings('accounts')],
      ['tabs', '[data-account-tabs]', mail, 2],
    ],
  ],
  [
    'mail',
    [
      ['desk', '[data-desk]', desk],
      ['grid', '[data-desk-grid]', desk],
      ['select', '[data-desk-grid]', desk],
      ['folders', '[data-app-spine]', { page: 'mail', folder: 'inbox' }],
    ],
  ],
  [
    'contacts',
    [
      ['area', '[data-contact-area]', { page: 'contacts' }],
      ['rail', '[data-contact-rail]', { page: 'contacts' }],
      ['views', '[data-contact-categories]', { page: 'contacts' }],
    ],
  ],
  [
    'calendar',
    [
      ['view', '[data-calendar-view]', { page: 'calendar' }],
      ['new', '[data-calendar-new]', { page: 'calendar' }],
      ['country', '[data-calendar-country]', settings('calendar')],
      ['holidays', '[data-calendar-holidays]', settings('calendar')],
      ['weather', '[data-weather-toggle]', settings('calendar')],
      ['icons', '[data-icon-folder-pick]', settings('calendar')],
    ],
  ],
  [
    'writing',
    [
      ['new', '[data-new-mail]', mail],
      ['fields', '[data-compose-sheet]', compose],
      ['signature', '[data-compose-signature]', compose],
      ['send', '[data-compose-send]', compose],
    ],
  ],
  [
    'notifications',
    [
      ['style', '[data-notify-style]', settings('notifications')],
      ['sound', '[data-notify-sound]', settings('notifications')],
      ['calendar', '[data-calendar-lead]', settings('notifications')],
    ],
  ],
  [
    'import',
    [
      ['target', '[data-import-target]', settings('accounts')],
      ['run', '[data-import-run]', settings('accounts')],
    ],
  ],
  [
    'settings',
    [
      ['nav', '[data-settings-nav]', settings('welcome')],
      ['welcome', '[data-welcome-card]', settings('welcome')],
      ['appearance', '[data-settings-section="appearance"]', settings('welcome')],
      ['data', '[data-settings-section="data"]', settings('welcome')],
    ],
  ],
];

export const tourChapters: readonly TourChapter[] = table.map(([id, steps]) => ({
  id,
  title: `tour.chapter.${id}`,
  hint: `tour.chapter.${id}.hint`,
  steps: steps.map(([name, anchor, place, minAccounts = 0]) => {
    const stepId = `${id}.${name}`;
    return { id: stepId, chapter: id, anchor, title: `tour.${stepId}.title`, body: `tour.${stepId}.body`, place, minAccounts };
  }),
}));

export const tourSteps: readonly TourStep[] = tourChapters.flatMap((c) => c.steps);

export function chapterOf(id: string): TourChapter {
  const chapter = tourChapters.find((c) => c.id === id);
  if (!chapter) throw new Error(`Capítulo de tutorial desconocido: ${id}`);
  return chapter;
}

/** Any stored value as the known chapter ids it names, each once, in chapter order. */
export function normalizeTourDone(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return tourChapters.filter((c) => value.includes(c.id)).map((c) => c.id);
}

export function stepOf(state: TourState): TourStep | null {
  if (!state) return null;
  return chapterOf(state.chapter).steps[state.index] ?? null;
}

/** The indexes of the chapter's steps whose element can exist with this mailbox. */
function shownIndexes(chapter: TourChapter, ctx: TourContext): number[] {
  return chapter.steps.flatMap((step, index) => (ctx.accounts >= step.minAccounts ? [index] : []));
}

/** The chapter's first step that can be shown, or null when none can. */
export function chapterStart(id: string, ctx: TourContext): TourState {
  const first = shownIndexes(chapterOf(id), ctx)[0];
  return first === undefined ? null : { chapter: id, index: first };
}

function stepAfter(state: { chapter: string; index: number }, ctx: TourContext): TourState {
  const index = shownIndexes(chapterOf(state.chapter), ctx).find((i) => i > state.index);
  return index === undefined ? null : { chapter: state.chapter, index };
}

/** The first pending chapter (other than `except`, and not one of `skip`) that has a step to show. */
function pendingStart(done: readonly string[], ctx: TourContext, except: string | null, skip: readonly string[] = []): TourState {
  for (const c of tourChapters) {
    if (c.id === except || done.includes(c.id) || skip.includes(c.id)) continue;
    const start = chapterStart(c.id, ctx);
    if (start) return start;
  }
  return null;
}

/** Where the tour opens by itself: the first pending chapter's first step that can be shown. */
export function openingState(done: readonly string[], ctx: TourContext): TourState {
  return pendingStart(done, ctx, null);
}

/** Steps that cannot exist with this mailbox are not counted. */
export function progressOf(state: { chapter: string; index: number }, ctx: TourContext) {
  const chapter = chapterOf(state.chapter);
  const shown = shownIndexes(chapter, ctx);
  const position = shown.filter((i) => i <= state.index).length;
  return {
    chapterStep: Math.min(Math.max(position, 1), shown.length),
    chapterTotal: shown.length,
    chapterPosition: tourChapters.indexOf(chapter) + 1,
    chapterCount: tourChapters.length,
  };
}

/**
 * Where `next` goes: the chapter's next step that can exist, or the first pending chapter once this one is
 * done (which it then is). A step that cannot exist with this mailbox (the account tabs with one account)
 * does not hold its chapter open.
 */
export function nextMove(state: { chapter: string; index: number }, done: readonly string[], ctx: TourContext): { state: TourState; done: string[] } {
  const following = stepAfter(state, ctx);
  if (following) return { state: following, done: [...done] };
  const finished = normalizeTourDone([...done, state.chapter]);
  return { state: pendingStart(finished, ctx, null), done: finished };
}

export function previousState(state: { chapter: string; index: number }, ctx: TourContext): TourState {
  const chapter = chapterOf(state.chapter);
  const earlier = shownIndexes(chapter, ctx).filter((i) => i < state.index);
  if (earlier.length) return { chapter: state.chapter, index: earlier[earlier.length - 1] };
  for (let position = tourChapters.indexOf(chapter) - 1; position >= 0; position--) {
    const shown = shownIndexes(tourChapters[position], ctx);
    if (shown.length) return { chapter: tourChapters[position].id, index: shown[shown.length - 1] };
  }
  return null;
}

/**
 * A step whose element never showed: the chapter's next step, else another pending chapter. Marks nothing done.
 * Chapters already entered in this opening are not entered again: two pending chapters whose last steps are both
 * missing would otherwise hand the tour back and forth for ever.
 */
export function unavailableState(
  state: { chapter: string; index: number },
  done: readonly string[],
  ctx: TourContext,
  entered: readonly string[] = [],
): TourState {
  return stepAfter(state, ctx) ?? pendingStart(done, ctx, state.chapter, entered);
}

/** No step can be shown before this one. */
export function isFirstStep(state: TourState, ctx: TourContext): boolean {
  return !!state && previousState(state, ctx) === null;
}
