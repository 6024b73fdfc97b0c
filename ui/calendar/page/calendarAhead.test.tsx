// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { viewWindow } from '../../model/calendarLayout';
import { emptyMailbox } from '../../model/mailbox';
import { defaultSettings } from '../../model/settings';
import { calendarStore } from '../bench/calendarStore';
import { importanceColor } from '../model/importance';
import { event, local } from '../model/testEvents';
import { CalendarAhead } from './calendarAhead';
import { chipColours } from './colourClasses';
import { occurrencesIn, unfoldedWindow } from './useOccurrences';

const anchor = new Date(2026, 2, 18, 10, 30);
const testEvents = () => [
  event({ id: 'weekly', start: local(2026, 1, 5, 9), end: local(2026, 1, 5, 10), recurrence: { freq: 'weekly', interval: 1, byWeekday: [1, 3] } }),
  event({ id: 'once', start: local(2026, 3, 19, 12), end: local(2026, 3, 19, 13) }),
];

function setUp(active: boolean) {
  const store = calendarStore({ ...emptyMailbox(), events: testEvents() }, 'week', anchor);
  const queue: (() => void)[] = [];
  const idle = (work: () => void) => {
    queue.push(work);
    return () => void queue.splice(queue.indexOf(work), 1);
  };
  const load = vi.fn();
  const ready = vi.fn();
  const view = (on: boolean) => (
    <I18nProvider language="es">
      <CalendarAhead store={store} load={load} active={on} idle={idle} onReady={ready} />
    </I18nProvider>
  );
  const shown = render(view(active));
  const windows = () => {
    const events = store.getState().mailbox!.events;
    return (['month', 'week'] as const).map((mode) => {
      const w = viewWindow(mode, anchor, anchor, 1, anchor);
      return { ready: unfoldedWindow(events, '', w.from, w.to), expected: occurrencesIn(events, '', w.from, w.to) };
    });
  };
  return { store, queue, load, ready, windows, rerender: (on: boolean) => shown.rerender(view(on)), unmount: shown.unmount };
}

describe('the calendar work done ahead of its first opening', () => {
  it('fetches the code, then unfolds the month and the week it opens on, one idle period at a time', () => {
    const { queue, load, ready, windows } = setUp(true);
    expect(windows().map((w) => w.ready)).toEqual([undefined, undefined]);
    queue.shift()!();
    expect(load).toHaveBeenCalledTimes(1);
    expect(windows()[0].ready).toBeUndefined();
    queue.shift()!();
    expect(windows()[0].ready).toEqual(windows()[0].expected);
    expect(windows()[1].ready).toBeUndefined();
    // ready only once the last step is done, from an idle period of its own
    while (queue.length) {
      expect(ready).not.toHaveBeenCalled();
      queue.shift()!();
    }
    expect(ready).toHaveBeenCalledTimes(1);
    for (const w of windows()) expect(w.ready).toEqual(w.expected);
    expect(windows()[0].expected.length).toBeGreaterThan(0);
  });

  it('does nothing while the calendar is shown, and stops when it opens midway', () => {
    const { queue, load, rerender } = setUp(false);
    expect(queue).toHaveLength(0);
    rerender(true);
    queue.shift()!();
    expect(load).toHaveBeenCalledTimes(1);
    rerender(false);
    expect(queue).toHaveLength(0);
  });

  it('makes the colour rules its blocks and chips use, so drawing them adds none', () => {
    const { store, queue } = setUp(true);
    const tinted = event({ id: 'tinted', start: local(2026, 3, 17, 9), end: local(2026, 3, 17, 10), tint: '#1a7f5a', importance: 'high' });
    act(() => store.setState((s) => ({ mailbox: { ...s.mailbox!, events: [...s.mailbox!.events, tinted] } })));
    const rules = () => document.head.querySelector<HTMLStyleElement>('style[data-calendar-colours]')?.sheet?.cssRules.length ?? 0;
    const before = rules();
    while (queue.length) queue.shift()!();
    expect(rules()).toBeGreaterThan(before);
    const made = rules();
    for (const e of store.getState().mailbox!.events) chipColours(importanceColor(defaultSettings, e.importance), e.tint);
    expect(rules()).toBe(made);
  });

  it('unfolds a changed list of events again', () => {
    const { store, queue, windows } = setUp(true);
    while (queue.length) queue.shift()!();
    const added = event({ id: 'added', start: local(2026, 3, 18, 15), end: local(2026, 3, 18, 16) });
    act(() => store.setState((s) => ({ mailbox: { ...s.mailbox!, events: [...s.mailbox!.events, added] } })));
    expect(windows()[1].ready).toBeUndefined();
    while (queue.length) queue.shift()!();
    const [month, week] = windows();
    expect(week.ready).toEqual(week.expected);
    expect(month.ready).toEqual(month.expected);
    expect(week.ready!.some((i) => i.event.id === 'added')).toBe(true);
  });
});
