// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { I18nProvider } from '../../i18n';
import { emptyMailbox } from '../../model/mailbox';
import { defaultSettings } from '../../model/settings';
import { benchStore } from '../../views/bench/benchStore';
import { ViewStoreContext } from '../../views/port';
import { IconProvider } from '../icons/IconProvider';
import { event, local } from '../model/testEvents';
import { MonthView } from './MonthView';
import type { Event } from '../../model/types';
import type { PageActions } from './pageActions';
import { CalendarStoreContext, type CalendarState } from './port';
import type { Decor } from './useDayDecor';
import { occurrencesIn } from './useOccurrences';

const noDecor: Decor = { of: () => ({ holidays: [], tint: null, dot: null, icons: [], weather: null }), place: null, shownCountries: [] };
const actions = new Proxy({}, { get: () => () => {} }) as PageActions;

function drawMonth(events: Event[]) {
  const mailbox = emptyMailbox();
  const calendar = createStore<CalendarState>()(() => ({ mailbox }) as CalendarState);
  const anchor = new Date(2026, 2, 18);
  return render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={benchStore(mailbox)}>
        <CalendarStoreContext.Provider value={calendar}>
          <IconProvider folderPath="" scan={false}>
            <MonthView
              anchor={anchor}
              selected={anchor}
              weekStart={1}
              items={occurrencesIn(events, '', new Date(2026, 1, 23), new Date(2026, 3, 6))}
              settings={defaultSettings}
              decor={noDecor}
              contacts={[]}
              actions={actions}
              startDrag={() => {}}
            />
          </IconProvider>
        </CalendarStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
}

describe('the list under the month grid', () => {
  it('names each day with events and its count in the first frame', () => {
    const events = [
      event({ id: 'a', title: 'Dentista', start: local(2026, 3, 18, 9), end: local(2026, 3, 18, 10) }),
      event({ id: 'b', title: 'Junta', start: local(2026, 3, 18, 12), end: local(2026, 3, 18, 13) }),
      event({ id: 'c', title: 'Cena', start: local(2026, 3, 20, 21), end: local(2026, 3, 20, 22) }),
    ];
    const { container } = drawMonth(events);
    // the list is in sight under the grid: its days come whole with the grid's first frame
    const days = () => [...container.querySelectorAll<HTMLElement>('.cal-month__list > li')];
    expect(days().map((d) => [d.id, d.querySelector('strong')?.textContent, d.querySelector('.cal-month__n')?.textContent])).toEqual([
      ['cal-list-2026-03-18', 'miércoles, 18 de marzo', '2'],
      ['cal-list-2026-03-20', 'viernes, 20 de marzo', '1'],
    ]);
  });
});

describe('the rows of the list under the month grid', () => {
  // jsdom has no IntersectionObserver: this one records what it watches and is told what comes near
  class FakeObserver {
    static made: FakeObserver[] = [];
    watched = new Set<Element>();
    constructor(readonly report: (entries: { target: Element; isIntersecting: boolean }[]) => void) {
      FakeObserver.made.push(this);
    }
    observe(el: Element) {
      this.watched.add(el);
    }
    unobserve(el: Element) {
      this.watched.delete(el);
    }
    disconnect() {
      this.watched.clear();
    }
  }

  /** The month over `events` in a window `height` px tall, its list's rows watched by one fake observer. */
  function drawList(events: Event[], height: number) {
    FakeObserver.made = [];
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    vi.stubGlobal('innerHeight', height);
    const { container } = drawMonth(events);
    return {
      rows: () => [...container.querySelectorAll('.cal-month__row')].map((r) => r.textContent),
      day: (key: string) => container.querySelector(`[data-list-day="${key}"]`)!,
    };
  }
  afterEach(() => void vi.unstubAllGlobals());

  it('are built for the days one observer of the whole list finds near, and only for them', () => {
    const events = [
      event({ id: 'a', title: 'Dentista', start: local(2026, 3, 18, 9), end: local(2026, 3, 18, 10) }),
      event({ id: 'b', title: 'Cena', start: local(2026, 3, 20, 21), end: local(2026, 3, 20, 22) }),
      event({ id: 'c', title: 'Junta', start: local(2026, 3, 24, 12), end: local(2026, 3, 24, 13) }),
    ];
    // a window too low for any row at the list's head: every row waits for the observer
    const { rows, day } = drawList(events, 0);
    expect(FakeObserver.made).toHaveLength(1);
    const [observer] = FakeObserver.made;
    expect(observer.watched.size).toBe(3);
    expect(rows()).toEqual([]);
    act(() => observer.report([day('2026-03-18'), day('2026-03-20'), day('2026-03-24')].map((target, i) => ({ target, isIntersecting: i < 2 }))));
    expect(rows()).toEqual(['09:00 Dentista', '21:00 Cena']);
    // the far day stays a reserved place of its rows' height, still watched
    expect(day('2026-03-24').querySelector<HTMLElement>('.cal-month__items')!.style.height).toBe('20px');
    expect([...observer.watched]).toEqual([day('2026-03-24')]);
    act(() => observer.report([{ target: day('2026-03-24'), isIntersecting: true }]));
    expect(rows()).toEqual(['09:00 Dentista', '21:00 Cena', '12:00 Junta']);
    expect(FakeObserver.made).toHaveLength(1);
  });

  it("that a screen can hold at the list's head come with the first frame, before any observer answers", () => {
    const events = [
      event({ id: 'a', title: 'Dentista', start: local(2026, 3, 18, 9), end: local(2026, 3, 18, 10) }),
      event({ id: 'b', title: 'Junta', start: local(2026, 3, 18, 12), end: local(2026, 3, 18, 13) }),
      event({ id: 'c', title: 'Té', start: local(2026, 3, 18, 17), end: local(2026, 3, 18, 18) }),
      event({ id: 'd', title: 'Cena', start: local(2026, 3, 20, 21), end: local(2026, 3, 20, 22) }),
    ];
    const { rows, day } = drawList(events, 40); // two rows of 20 px
    const reserved = (key: string) => [...day(key).querySelectorAll<HTMLElement>('[aria-hidden=true]')].map((el) => el.style.height);
    expect(rows()).toEqual(['09:00 Dentista', '12:00 Junta']);
    // the rest keep their place, so nothing under them moves when they come
    expect(reserved('2026-03-18')).toEqual(['20px']);
    expect(reserved('2026-03-20')).toEqual(['20px']);
    act(() => FakeObserver.made[0].report([{ target: day('2026-03-18'), isIntersecting: true }]));
    expect(rows()).toEqual(['09:00 Dentista', '12:00 Junta', '17:00 Té']);
    expect(reserved('2026-03-18')).toEqual([]);
  });
});
