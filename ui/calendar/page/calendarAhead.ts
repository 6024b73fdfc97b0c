// While the calendar is not shown (the mail view is idle) and the events are loaded, the work its
// first draw would do anyway is done ahead: its code fetched, the month and the week it opens on
// unfolded, grouped by day and laid out in hour columns, its date formatters and colour rules made.
// Opening it then meets warm data and parsed code instead of doing all of it after the click.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { useStore } from 'zustand';
import { useI18n } from '../../i18n';
import { viewWindow, weekDays } from '../../model/calendarLayout';
import { defaultSettings, type Settings } from '../../model/settings';
import type { Event } from '../../model/types';
import { importanceColor, weekStartOf } from '../model/importance';
import { blockSpots } from './blockFace';
import { chipColours } from './colourClasses';
import { dateName, type DateNameKind } from './dateNames';
import { dayGroups } from './dayGroups';
import { hourColumns } from './hourColumns';
import type { CalendarStoreApi } from './port';
import type { Idle } from './useLikelyWindows';
import { unlessHeld } from './pointerHold';
import { occurrencesMemo } from './useOccurrences';

const DATE_KINDS: DateNameKind[] = ['weekday', 'shortDay', 'longDay', 'monthYear'];

/** The steps, one per idle period, that leave the month and week around `anchor` ready to draw. */
export function calendarAheadSteps(events: readonly Event[], accountId: string, settings: Settings, anchor: Date, language: string): (() => void)[] {
  const weekStart = weekStartOf(settings);
  const today = new Date();
  today.setHours(0, 0, 0, 0);
  const month = viewWindow('month', anchor, today, weekStart, today);
  const week = viewWindow('week', anchor, today, weekStart, today);
  return [
    () => void dayGroups(occurrencesMemo(events, accountId, month.from, month.to)),
    () => void hourColumns(occurrencesMemo(events, accountId, week.from, week.to), weekDays(anchor, weekStart)),
    () => hourColumns(occurrencesMemo(events, accountId, week.from, week.to), weekDays(anchor, weekStart)).forEach((c) => blockSpots(c.day, c.timed, c.places)),
    () => DATE_KINDS.forEach((kind) => dateName(anchor, language, kind)),
    // a rule added to the page while it draws makes the browser redo its style rules in that frame
    () => {
      for (const { event } of [...occurrencesMemo(events, accountId, month.from, month.to), ...occurrencesMemo(events, accountId, week.from, week.to)])
        chipColours(importanceColor(settings, event.importance), event.tint);
    },
  ];
}

// Only when the page is idle, with no deadline: this work must never hold up the program's start.
const whenIdle: Idle = unlessHeld((work) => {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback(work);
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(work, 500);
  return () => clearTimeout(id);
});

export interface CalendarAheadProps {
  store: CalendarStoreApi;
  /** Fetches and evaluates the calendar's code (the page's own chunk). */
  load?: () => unknown;
  /** False while the calendar is shown: its own page unfolds what comes next. */
  active: boolean;
  idle?: Idle;
  /** Called once every step is done: the calendar's first draw would now meet only warm data. */
  onReady?: () => void;
}

/** Draws nothing: while `active`, does the calendar's first-draw work one idle period at a time. */
export function CalendarAhead({ store, load, active, idle = whenIdle, onReady }: CalendarAheadProps): null {
  const { language } = useI18n();
  const events = useStore(store, (s) => s.mailbox?.events);
  const settings = useStore(store, (s) => s.mailbox?.settings ?? defaultSettings);
  const accountId = useStore(store, (s) => s.accountId);
  const anchor = useStore(store, (s) => s.calendarAnchor);
  // a new callback each render must not start the steps over
  const ready = useRef(onReady);
  useLayoutEffect(() => {
    ready.current = onReady;
  });
  useEffect(() => {
    // no events, nothing to draw ahead: an empty profile keeps its start light
    if (!active || !events?.length) return;
    const pending: (() => void)[] = [...(load ? [() => void load()] : []), ...calendarAheadSteps(events, accountId, settings, new Date(anchor), language)];
    let cancel = () => {};
    const next = () => {
      const step = pending.shift();
      if (!step) return void ready.current?.();
      step();
      cancel = idle(next);
    };
    cancel = idle(next);
    return () => cancel();
  }, [active, events, accountId, settings, anchor, language, load, idle]);
  return null;
}
