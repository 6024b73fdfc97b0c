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
const table: [string, [string, string, StepPlace][]][] = [
  [
    'accounts',
    [
      ['bar', '[data-top-bar]', mail],
      ['rail', '[data-app-spine]', mail],
      ['add', '[data-settings-section="accounts"]', settings('accounts')],
      ['form', '[data-account-add]', settings('accounts')],
      ['tabs', '[data-account-tabs]', mail],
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
  steps: steps.map(([name, anchor, place]) => {
    const stepId = `${id}.${name}`;
    return { id: stepId, chapter: id, anchor, title: `tour.${stepId}.title`, body: `tour.${stepId}.body`, place };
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

export function firstPending(done: readonly string[], except?: string): string | null {
  return tourChapters.find((c) => c.id !== except && !done.includes(c.id))?.id ?? null;
}

export function progressOf(state: { chapter: string; index: number }) {
  const chapter = chapterOf(state.chapter);
  return {
    chapterStep: Math.min(state.index + 1, chapter.steps.length),
    chapterTotal: chapter.steps.length,
    chapterPosition: tourChapters.indexOf(chapter) + 1,
    chapterCount: tourChapters.length,
  };
}

/** Where `next` goes: the next step, or the first pending chapter once this one is done (which it then is). */
export function nextMove(state: { chapter: string; index: number }, done: readonly string[]): { state: TourState; done: string[] } {
  const chapter = chapterOf(state.chapter);
  if (state.index + 1 < chapter.steps.length) return { state: { chapter: state.chapter, index: state.index + 1 }, done: [...done] };
  const finished = normalizeTourDone([...done, chapter.id]);
  const pending = firstPending(finished);
  return { state: pending ? { chapter: pending, index: 0 } : null, done: finished };
}

export function previousState(state: { chapter: string; index: number }): TourState {
  if (state.index > 0) return { chapter: state.chapter, index: state.index - 1 };
  const position = tourChapters.findIndex((c) => c.id === state.chapter);
  const before = tourChapters[position - 1];
  return before ? { chapter: before.id, index: before.steps.length - 1 } : null;
}

/**
 * A step whose element never showed: the chapter's next step, else another pending chapter. Marks nothing done.
 * Chapters already entered in this opening are not entered again: two pending chapters whose last steps are both
 * missing would otherwise hand the tour back and forth for ever.
 */
export function unavailableState(state: { chapter: string; index: number }, done: readonly string[], entered: readonly string[] = []): TourState {
  const chapter = chapterOf(state.chapter);
  if (state.index + 1 < chapter.steps.length) return { chapter: state.chapter, index: state.index + 1 };
  const pending = tourChapters.find((c) => c.id !== state.chapter && !done.includes(c.id) && !entered.includes(c.id));
  return pending ? { chapter: pending.id, index: 0 } : null;
}

export function isFirstStep(state: TourState): boolean {
  return !!state && state.chapter === tourChapters[0].id && state.index === 0;
}
