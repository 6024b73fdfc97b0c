// The calendar benchmark's page: the real month and week views over 5,000 events (200 of them
// repeating series) beside a floor that draws the same occurrences as a plain list.
import type { ReactElement, ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import '../../theme';
import { I18nProvider } from '../../i18n';
import { viewWindow, type CalendarMode } from '../../model/calendarLayout';
import { emptyMailbox } from '../../model/mailbox';
import type { Mailbox } from '../../model/types';
import { ThemeProvider } from '../../theme/ThemeProvider';
import { benchStore } from '../../views/bench/benchStore';
import { bigMailbox } from '../../views/bench/bigMailbox';
import { changeInFrame } from '../../views/bench/changeInFrame';
import { Desk } from '../../views/desk/Desk';
import { ViewStoreContext } from '../../views/port';
import { IconProvider } from '../icons/IconProvider';
import { benchEvents, NOW } from './calendarEvents';
import { calendarStore } from './calendarStore';
import { CalendarPage } from '../page/CalendarPage';
import { CalendarStoreContext } from '../page/port';
import { occurrencesIn, unfoldedWindow } from '../page/useOccurrences';
import { CalendarDrawnAhead } from '../page/CalendarDrawnAhead';
import { KeptMailPage } from '../../app/KeptMailPage';

const frames = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));

function benchMailbox(): Mailbox {
  const m = emptyMailbox();
  return {
    ...m,
    accounts: [{ id: 'acc-1', name: 'Uno', email: 'uno@pelmora.test', provider: 'local', color: 'var(--calendar)', fromName: 'Uno' }],
    events: benchEvents(),
  };
}

function FloorList({ mailbox, mode }: { mailbox: Mailbox; mode: CalendarMode }) {
  const w = viewWindow(mode, NOW, NOW, 1, NOW);
  const items = occurrencesIn(mailbox.events, '', w.from, w.to);
  return (
    <ol>
      {items.map((i) => (
        <li key={i.occurrence.id}>
          {i.occurrence.start.slice(0, 16)} {i.event.title}
        </li>
      ))}
    </ol>
  );
}

let root: Root | null = null;
let shown: { mode: CalendarMode; store: ReturnType<typeof calendarStore> } | null = null;

/** Resolves once the frame after now has been drawn: a message posted from its rAF arrives after its paint. */
const drawn = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    }),
  );

/** Runs `work` in a task of its own (as a click's handler runs), so a trace files it as script. */
const inTask = <T,>(work: () => T) =>
  new Promise<T>((resolve, reject) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      try {
        resolve(work());
      } catch (e) {
        reject(e);
      }
    };
    channel.port2.postMessage(0);
  });

export interface Timed {
  /** Until the frame that shows the change has been drawn. */
  painted: number;
  /** Until two frames after that one. */
  total: number;
  /** The change itself (React's render and commit, its effects). */
  committed: number;
  /** How many beats after the change's frame the next frame began (in a frame: 1 is on time). */
  beats: number;
  elements: number;
}

/**
 * The older measure: the change runs in a task of its own (as a click's handler runs) and is timed
 * until the next frame has been drawn. A change shorter than a beat then also waits for the
 * display's next beat (0 to 16.7 ms, an empty change measures that); a longer one finds its frame
 * already due when it ends.
 */
async function timedToNextFrame(change: () => void): Promise<Timed> {
  const { t0, committed } = await inTask(() => {
    const t0 = performance.now();
    change();
    return { t0, committed: performance.now() - t0 };
  });
  await drawn();
  const painted = performance.now() - t0;
  // marks the drawn frame in a performance trace (bench/calendar/trace.mjs)
  console.timeStamp('calendar-drawn');
  await frames();
  return { total: performance.now() - t0, painted, committed, beats: 0, elements: document.querySelectorAll('#root *').length };
}

/** The change made as a frame begins and timed to the end of that frame's rendering, with no wait for the display's beat before it. */
async function timedInFrame(change: () => void): Promise<Timed> {
  const { start, drawn, committed, beats } = await changeInFrame(change, { drawn: () => console.timeStamp('calendar-drawn') });
  await frames();
  return { total: performance.now() - start, painted: drawn, committed, beats, elements: document.querySelectorAll('#root *').length };
}

// the page opened as ?next-frame (BENCH_NEXT_FRAME=1 in bench/calendar/*.mjs) keeps the older measure
const toNextFrame = new URLSearchParams(location.search).has('next-frame');

/** Two figures for a change on screen: until the frame that shows it is drawn, and until two frames later. */
const timed = (change: () => void) => (toNextFrame ? timedToNextFrame(change) : timedInFrame(change));

/** The measure's own floor: nothing changed, or one attribute of the page's root. */
const nothing = (trivial: boolean) =>
  timed(() => {
    if (trivial) document.getElementById('root')!.toggleAttribute('data-bench');
  });

/**
 * Resolves once the page has been idle for three idle periods in a row (or after 5 s): the windows
 * the page unfolds ahead in idle time are done, so a timed change does not meet them.
 */
const quiet = () =>
  new Promise<void>((resolve) => {
    const giveUp = setTimeout(resolve, 5000);
    let calm = 0;
    const check = (deadline: IdleDeadline) => {
      calm = deadline.timeRemaining() > 40 ? calm + 1 : 0;
      if (calm < 3) requestIdleCallback(check);
      else {
        clearTimeout(giveUp);
        resolve();
      }
    };
    requestIdleCallback(check);
  });

let prepared: Mailbox | null = null;

/**
 * The events are made before anything is timed (a trace starts after this call): in the program
 * they are loaded long before the calendar opens. So are the locale's date names (the mail list
 * shows dates).
 */
function prepare() {
  prepared ??= benchMailbox();
  new Date(0).toLocaleDateString('es', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
}

/** The calendar page as the bench draws it, over its own store. */
const calendarPage = (mailbox: Mailbox, store: ReturnType<typeof calendarStore>) => (
  <ViewStoreContext.Provider value={benchStore(mailbox)}>
    <CalendarStoreContext.Provider value={store}>
      <IconProvider folderPath="" scan={false}>
        <div style={{ height: '100vh' }}>
          <CalendarPage />
        </div>
      </IconProvider>
    </CalendarStoreContext.Provider>
  </ViewStoreContext.Provider>
);

/** The mail view, and the calendar the program's frame draws ahead under it once the user leans towards it (`CalendarDrawnAhead`). */
let mailView: { mail: ReactNode; ahead: ReturnType<typeof calendarStore>; page: () => ReactElement } | null = null;

const pages = (calendar: boolean) => (
  <I18nProvider language="es">
    <ThemeProvider>
      <KeptMailPage shown={!calendar} mail={mailView!.mail} other={null} />
      <CalendarDrawnAhead store={mailView!.ahead} shown={calendar} wanted page={mailView!.page} />
    </ThemeProvider>
  </I18nProvider>
);

/**
 * The mail view drawn and left to settle, as the program shows it before the calendar is first
 * opened: React, the theme and the dictionaries have run. The events are loaded first, as in the
 * program, and the app frame's calendar work ahead runs in the same idle time: the page's data made
 * warm, then the page itself drawn hidden, on `mode` (the page's code is already here: the bench
 * imports it). Resolves with how long the mail view was shown before it settled, whether the month
 * ahead was ready by then and whether the page had been drawn ahead.
 */
async function openMailView(mode: CalendarMode = 'month') {
  const t0 = performance.now();
  prepare();
  const mailbox = prepared!;
  const ahead = calendarStore(mailbox, mode, NOW);
  mailView = {
    mail: (
      <ViewStoreContext.Provider value={benchStore(bigMailbox(2000, NOW))}>
        <div style={{ height: '100vh' }}>
          <Desk />
        </div>
      </ViewStoreContext.Provider>
    ),
    ahead,
    page: () => calendarPage(mailbox, ahead),
  };
  root?.unmount();
  root = createRoot(document.getElementById('root')!);
  root.render(pages(false));
  await frames();
  await quiet();
  const month = viewWindow('month', NOW, NOW, 1, NOW);
  return {
    settled: performance.now() - t0,
    monthAhead: !!unfoldedWindow(mailbox.events, '', month.from, month.to),
    drawnAhead: !!document.querySelector(`[data-calendar-grid="${mode}"]`),
  };
}

/**
 * `fromMailView`: the calendar opened from the mail view, as the program's frame opens it: the page
 * drawn ahead under the mail view is shown, and the mail view hidden (`KeptMailPage`); otherwise
 * the page is drawn in a root of its own.
 */
async function mount(kind: 'page' | 'floor', mode: CalendarMode, fromMailView = false) {
  if (!prepared) prepare();
  const mailbox = prepared!;
  prepared = null;
  const store = calendarStore(mailbox, mode, NOW);
  shown = kind === 'page' ? { mode, store } : null;
  if (fromMailView && root && mailView && kind === 'page') {
    const { ahead } = mailView;
    shown = { mode, store: ahead };
    return timed(() =>
      flushSync(() => {
        if (ahead.getState().calendarMode !== mode) ahead.getState().setCalendarMode(mode);
        root!.render(pages(true));
      }),
    );
  }
  root?.unmount();
  root = createRoot(document.getElementById('root')!);
  return timed(() =>
    flushSync(() =>
      root!.render(
        <I18nProvider language="es">
          <ThemeProvider>{kind === 'floor' ? <FloorList mailbox={mailbox} mode={mode} /> : calendarPage(mailbox, store)}</ThemeProvider>
        </I18nProvider>,
      ),
    ),
  );
}

/** From the calendar opened over the mail view back to the mail view, as the program goes back. */
async function back() {
  if (!mailView || !shown) throw new Error('open the calendar from the mail view first');
  shown = null;
  return timed(() => flushSync(() => root!.render(pages(false))));
}

/** The mounted page switched to another view, as the view buttons do (same events, same anchor). */
async function switchTo(mode: CalendarMode) {
  if (!shown) throw new Error('mount the page first');
  const { store } = shown;
  shown.mode = mode;
  return timed(() => flushSync(() => store.getState().setCalendarMode(mode)));
}

/**
 * The main thread's share of one frame: `work` runs at the start of a frame, and the time runs
 * until a message posted then is delivered, which is after that frame's style, layout and paint.
 */
const frameCost = (work: () => void) =>
  new Promise<number>((resolve) =>
    requestAnimationFrame(() => {
      const t0 = performance.now();
      work();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now() - t0);
      channel.port2.postMessage(0);
    }),
  );

/** Each pointer move of a month chip's drag (past the threshold), with the frame that draws it. */
async function dragFrames(n = 20) {
  // a chip of a single event (repeating ones carry the repeat mark and do not move)
  const chip = document.querySelector<HTMLElement>('.cal-chip[data-drag-occurrence]');
  const cells = [...document.querySelectorAll('[data-drop^="day-"]')] as HTMLElement[];
  if (!chip || cells.length === 0) return [];
  const box = chip.getBoundingClientRect();
  // the press has a frame of its own, as a hand takes several to move the 6 px that start a drag
  chip.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: box.x + 4, clientY: box.y + 4, pointerId: 1 }));
  await drawn();
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const cell = cells[(i * 7) % cells.length].getBoundingClientRect();
    out.push(await frameCost(() => window.dispatchEvent(new PointerEvent('pointermove', { clientX: cell.x + 10, clientY: cell.y + 10, pointerId: 1 }))));
  }
  window.dispatchEvent(new PointerEvent('pointerup', { clientX: -10, clientY: -10, pointerId: 1 }));
  return out;
}

/** Each slot a sweep on the week view runs over (pressing at 08:00 and going down), with its frame. */
async function sweepFrames(n = 20) {
  const slots = [...document.querySelectorAll<HTMLElement>('[data-calendar-grid="week"] .cal-hours__col')[2].querySelectorAll<HTMLElement>('.cal-slot')];
  if (slots.length < 16 + n) return [];
  const at = (el: HTMLElement) => {
    const r = el.getBoundingClientRect();
    return { clientX: r.x + 4, clientY: r.y + 4, pointerId: 1, bubbles: true };
  };
  slots[16].dispatchEvent(new PointerEvent('pointerdown', { ...at(slots[16]), button: 0 }));
  await drawn();
  const out: number[] = [];
  for (let i = 1; i <= n; i++) out.push(await frameCost(() => slots[16 + i].dispatchEvent(new PointerEvent('pointerover', at(slots[16 + i])))));
  return out;
}

(window as unknown as { __bench: unknown }).__bench = { prepare, quiet, openMailView, mount, back, switchTo, nothing, dragFrames, sweepFrames };
