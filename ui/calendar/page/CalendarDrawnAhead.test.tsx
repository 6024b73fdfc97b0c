// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, cleanup, render } from '@testing-library/react';
import { useEffect, useRef, type ReactElement } from 'react';
import { useStore } from 'zustand';
import { afterEach, describe, expect, it } from 'vitest';
import { polyfillDom } from '../../components/renderViews';
import { I18nProvider } from '../../i18n';
import { emptyMailbox } from '../../model/mailbox';
import type { Event } from '../../model/types';
import { benchStore } from '../../views/bench/benchStore';
import { ViewStoreContext } from '../../views/port';
import { calendarStore } from '../bench/calendarStore';
import { IconProvider } from '../icons/IconProvider';
import { event, local } from '../model/testEvents';
import { CalendarDrawnAhead } from './CalendarDrawnAhead';
import { CalendarPage } from './CalendarPage';
import { CalendarStoreContext } from './port';

afterEach(cleanup);

const anchor = new Date(2026, 2, 18, 10, 30);
const someEvents = () => [event({ id: 'once', start: local(2026, 3, 19, 12), end: local(2026, 3, 19, 13), title: 'Revisión' })];

/** The page's effects and renders, counted by a stand-in that reads the store as the page does. */
function probe() {
  const seen = { renders: 0, effects: 0, cleanups: 0 };
  function Probe({ store }: { store: ReturnType<typeof calendarStore> }) {
    const mode = useStore(store, (s) => s.calendarMode);
    const renders = useRef(0);
    renders.current++;
    seen.renders++;
    useEffect(() => {
      seen.effects++;
      return () => void seen.cleanups++;
    }, []);
    return <p data-probe>{mode}</p>;
  }
  return { seen, Probe };
}

function setUp(events: Event[], page?: (store: ReturnType<typeof calendarStore>) => ReactElement, leaning = true) {
  polyfillDom();
  const mailbox = { ...emptyMailbox(), events };
  const store = calendarStore(mailbox, 'month', anchor);
  const queue: (() => void)[] = [];
  const idle = (work: () => void) => {
    queue.push(work);
    return () => void queue.splice(queue.indexOf(work), 1);
  };
  const clock = { day: '2026-03-18' };
  const intent = { wanted: leaning };
  const pageOf =
    page ??
    (() => (
      <CalendarStoreContext.Provider value={store}>
        <CalendarPage />
      </CalendarStoreContext.Provider>
    ));
  const makePage = () => pageOf(store);
  let on = false;
  const view = (shown: boolean) => (
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={benchStore(mailbox)}>
        <IconProvider folderPath="" scan={false}>
          <CalendarDrawnAhead store={store} shown={shown} wanted={intent.wanted} page={makePage} idle={idle} today={() => clock.day} />
        </IconProvider>
      </ViewStoreContext.Provider>
    </I18nProvider>
  );
  const shown = render(view(false));
  return {
    store,
    clock,
    idleUntilDone: () =>
      act(
        () =>
          void (() => {
            while (queue.length) queue.shift()!();
          })(),
      ),
    show: (now: boolean) =>
      act(() => {
        on = now;
        shown.rerender(view(on));
      }),
    /** The pointer or the focus on the calendar's entry. */
    lean: () =>
      act(() => {
        intent.wanted = true;
        shown.rerender(view(on));
      }),
    queue,
  };
}

const grid = () => document.querySelector<HTMLElement>('[data-calendar-grid]');
/** Hidden as an Activity hides: an ancestor (or the element) out of layout. */
const hidden = (el: Element) => {
  for (let at: Element | null = el; at; at = at.parentElement) if ((at as HTMLElement).style?.display === 'none') return true;
  return false;
};

describe('CalendarDrawnAhead', () => {
  it('draws the page hidden once the work ahead is done, and opening it shows those same elements', () => {
    const t = setUp(someEvents());
    expect(grid()).toBeNull();
    t.idleUntilDone();
    const ahead = grid();
    expect(ahead).not.toBeNull();
    expect(hidden(ahead!)).toBe(true);
    t.show(true);
    expect(grid()).toBe(ahead);
    expect(hidden(ahead!)).toBe(false);
  });

  it('runs none of a hidden page’s effects until it is shown, and no render on showing it', () => {
    const { seen, Probe } = probe();
    const t = setUp(someEvents(), (store) => <Probe store={store} />);
    t.idleUntilDone();
    expect(document.querySelector('[data-probe]')).not.toBeNull();
    expect(seen.effects).toBe(0);
    // the hidden page's own subscription is off: it is brought up to date all the same
    act(() => t.store.getState().setCalendarMode('week'));
    expect(document.querySelector('[data-probe]')!.textContent).toBe('week');
    const renders = seen.renders;
    t.show(true);
    expect(seen.effects).toBe(1);
    expect(seen.renders).toBe(renders);
    act(() => t.store.getState().setCalendarMode('day'));
    expect(document.querySelector('[data-probe]')!.textContent).toBe('day');
  });

  it('drops the page on leaving and draws a new one ahead, in idle time', () => {
    const t = setUp(someEvents());
    t.idleUntilDone();
    t.show(true);
    const first = grid();
    t.show(false);
    expect(grid()).toBeNull();
    expect(t.queue.length).toBeGreaterThan(0);
    t.idleUntilDone();
    const again = grid();
    expect(again).not.toBeNull();
    expect(again).not.toBe(first);
    expect(hidden(again!)).toBe(true);
  });

  it('draws anew a page drawn ahead on an earlier day, and keeps a shown page past midnight', () => {
    const t = setUp(someEvents());
    t.idleUntilDone();
    const yesterdays = grid();
    t.clock.day = '2026-03-19';
    t.show(true);
    const today = grid();
    expect(today).not.toBeNull();
    expect(today).not.toBe(yesterdays);
    expect(hidden(today!)).toBe(false);
    t.clock.day = '2026-03-20';
    t.show(true);
    expect(grid()).toBe(today);
  });

  it('does nothing ahead until the user leans towards the calendar: a start left alone stays idle', () => {
    const t = setUp(someEvents(), undefined, false);
    expect(t.queue).toHaveLength(0);
    expect(grid()).toBeNull();
    t.lean();
    expect(t.queue.length).toBeGreaterThan(0);
    t.idleUntilDone();
    expect(grid()).not.toBeNull();
    expect(hidden(grid()!)).toBe(true);
  });

  it('without intent, opening the calendar draws it then, and leaving draws the next one ahead', () => {
    const t = setUp(someEvents(), undefined, false);
    t.show(true);
    const first = grid();
    expect(first).not.toBeNull();
    expect(hidden(first!)).toBe(false);
    t.show(false);
    expect(grid()).toBeNull();
    expect(t.queue.length).toBeGreaterThan(0);
    t.idleUntilDone();
    expect(grid()).not.toBeNull();
    expect(grid()).not.toBe(first);
    expect(hidden(grid()!)).toBe(true);
  });

  it('draws nothing ahead for a calendar without events; opening it draws the page then', () => {
    const t = setUp([]);
    expect(t.queue).toHaveLength(0);
    expect(grid()).toBeNull();
    t.show(true);
    expect(grid()).not.toBeNull();
    expect(hidden(grid()!)).toBe(false);
  });
});
