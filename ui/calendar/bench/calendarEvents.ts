// The calendar benchmarks' events: the page bench and the unfolding bench use the same ones.
import { addDays } from '../../model/calendarLayout';
import type { Event } from '../../model/types';

export const NOW = new Date(2026, 2, 18, 10, 30);

/** 5,000 events over the year around now: 4,800 single ones and 200 weekly or daily series. */
export function benchEvents(count = 5000, series = 200): Event[] {
  const out: Event[] = [];
  for (let i = 0; i < count; i++) {
    const day = addDays(NOW, (i % 365) - 180);
    const start = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 7 + (i % 12), (i % 4) * 15);
    const end = new Date(start.getTime() + (30 + (i % 5) * 30) * 60_000);
    const repeating = i < series;
    out.push({
      id: `ev-${i}`,
      accountId: 'acc-1',
      title: `Evento ${i}`,
      start: start.toISOString(),
      end: end.toISOString(),
      allDay: i % 50 === 7,
      attendees: [],
      tint: ['#1f9e8f', '#2e5bff', '#b8862b'][i % 3],
      importance: (['low', 'normal', 'high', 'urgent'] as const)[i % 4],
      status: 'accepted',
      ...(repeating ? { recurrence: i % 2 ? { freq: 'weekly' as const, interval: 1, byWeekday: [1, 3] } : { freq: 'daily' as const, interval: 2 } } : {}),
    });
  }
  return out;
}
