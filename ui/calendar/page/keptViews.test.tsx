// @vitest-environment jsdom
import '../../app/testStoreEnv';
import { act, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyMailbox } from '../../model/mailbox';
import type { Mailbox } from '../../model/types';
import { event, local } from '../model/testEvents';
import { drawCalendarPage } from './testPage';

function drawPage() {
  const mailbox: Mailbox = {
    ...emptyMailbox(),
    events: [
      event({ id: 'dentista', title: 'Dentista', start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 11) }),
      event({ id: 'feria', title: 'Feria', start: local(2026, 4, 22, 12), end: local(2026, 4, 22, 13) }),
    ],
  };
  return drawCalendarPage(mailbox);
}

const hidden = (el: Element) => (el.closest('.cal__view') as HTMLElement).style.display === 'none';
const grid = (c: HTMLElement, mode: string) => c.querySelector<HTMLElement>(`[data-calendar-grid="${mode}"]`);
/** The day targets a drop can land on: those of the view on screen. */
const dropDays = (c: HTMLElement) => [...c.querySelectorAll('[data-drop^="day-"]')].filter((el) => !hidden(el)).map((el) => el.getAttribute('data-drop'));

describe('the month and week grids kept once shown', () => {
  beforeEach(() => {
    Element.prototype.scrollTo ??= () => {};
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('going back to a grid finds the very elements it left; the other grid is hidden and takes no drops', () => {
    const { container, show } = drawPage();
    const cell = container.querySelector('[data-day="2026-03-18"].cal-cell')!;
    show('week');
    expect(hidden(cell)).toBe(true);
    expect(hidden(grid(container, 'week')!)).toBe(false);
    expect(dropDays(container)).toEqual([
      'day-2026-03-16',
      'day-2026-03-17',
      'day-2026-03-18',
      'day-2026-03-19',
      'day-2026-03-20',
      'day-2026-03-21',
      'day-2026-03-22',
    ]);
    const block = grid(container, 'week')!;
    show('month');
    expect(container.querySelector('[data-day="2026-03-18"].cal-cell')).toBe(cell);
    expect(hidden(cell)).toBe(false);
    expect(hidden(block)).toBe(true);
    expect(dropDays(container)).toHaveLength(42);
    // another view (the day) comes and goes; the grids stay, one at most on screen
    show('day');
    expect([hidden(cell), hidden(block), grid(container, 'day') !== null]).toEqual([true, true, true]);
    show('week');
    expect(grid(container, 'week')).toBe(block);
    expect(grid(container, 'day')).toBeNull();
  });

  it('draws the week hidden before it is first shown, and the first switch shows those elements with its events', () => {
    const { container, show } = drawPage();
    const week = grid(container, 'week');
    expect(week).not.toBeNull();
    expect(hidden(week!)).toBe(true);
    expect(week!.querySelectorAll('[data-drop^="day-"]')).toHaveLength(7);
    show('week');
    expect(grid(container, 'week')).toBe(week);
    expect(hidden(week!)).toBe(false);
    expect(week!.textContent).toContain('Dentista');
  });

  it('a hidden month draws nothing while the week moves on, and shows the new month when opened', () => {
    const { container, store, show } = drawPage();
    show('week');
    act(() => store.getState().setCalendarAnchor(new Date(2026, 3, 22, 10).toISOString()));
    // the month under the week is still March's, untouched
    expect(container.querySelector('.cal-cell')!.getAttribute('data-day')).toBe('2026-02-23');
    expect(grid(container, 'week')!.textContent).toContain('Feria');
    show('month');
    const days = [...container.querySelectorAll('.cal-cell')].map((c) => c.getAttribute('data-day'));
    expect([days[0], days.length]).toEqual(['2026-03-30', 35]);
    expect(container.querySelector('[data-day="2026-04-22"].cal-cell')!.textContent).toContain('Feria');
  });

  it('a day opening cut short by a change of view opens nothing, and the cell is whole when the month shows again', () => {
    vi.useFakeTimers();
    const { container, store, show } = drawPage();
    fireEvent.doubleClick(container.querySelector('[data-day="2026-03-18"].cal-cell')!);
    expect(container.querySelector('[data-opening]')).not.toBeNull();
    show('week');
    act(() => void vi.advanceTimersByTime(1000));
    expect(store.getState().calendarMode).toBe('week');
    show('month');
    expect(container.querySelector('[data-opening]')).toBeNull();
    // and a later opening plays and opens the day
    fireEvent.doubleClick(container.querySelector('[data-day="2026-03-19"].cal-cell')!);
    act(() => void vi.advanceTimersByTime(1000));
    expect(store.getState().calendarMode).toBe('day');
  });
});
