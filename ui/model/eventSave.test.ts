import { describe, expect, it } from 'vitest';
import { draftOfEvent, eventFromDraft, newEventDraft } from './eventDraft';
import { planDelete, planSave } from './eventSave';
import type { Event } from './types';

process.env.TZ = 'Europe/Madrid';

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min);
const now = at(2026, 3, 1, 12);
let ids = 0;
const newId = () => `ev-new-${++ids}`;

const daily: Event = {
  ...eventFromDraft({ ...newEventDraft(at(2026, 3, 23, 9), 'a1', '#123'), id: 'ev-s', title: 'Standup', recurrence: { freq: 'daily', interval: 1 } }),
  icsUid: 'uid-1',
  sequence: 2,
  linkedMessageId: 'm1',
  organizer: { id: 'p-ana', name: 'Ana', email: 'ana@example.org', hue: 10 },
};

describe('saving', () => {
  it('a new event gets a new id and both stamps', () => {
    const plan = planSave({ draft: { ...newEventDraft(at(2026, 3, 5, 9), 'a1', '#1'), title: 'X' }, scope: 'series', now, newId });
    expect(plan.put).toHaveLength(1);
    expect(plan.put[0]).toMatchObject({
      id: expect.stringMatching(/^ev-new-/),
      createdAt: now.toISOString(),
      updatedAt: now.toISOString(),
      status: 'accepted',
    });
    expect(plan.invite).toBeNull();
  });

  it('one occurrence of a daily series: the series skips that date and a separate event takes it', () => {
    // The occurrence of 30 March falls after the clocks moved forward on the 29th.
    const start = at(2026, 3, 30, 9).toISOString();
    const draft = {
      ...draftOfEvent(daily, { start, end: at(2026, 3, 30, 9, 15).toISOString() }),
      title: 'Standup (late)',
      startTime: '11:00',
      endTime: '11:30',
    };
    const plan = planSave({ draft, existing: daily, occurrenceStart: start, scope: 'occurrence', now, newId });
    const [series, single] = plan.put;
    expect(series.id).toBe('ev-s');
    expect(series.recurrence?.exceptions).toEqual([start]);
    expect(single).toMatchObject({
      title: 'Standup (late)',
      icsUid: 'uid-1',
      sequence: 2,
      recurrenceId: start,
      linkedMessageId: 'm1',
      organizer: { email: 'ana@example.org' },
      createdAt: now.toISOString(),
      updatedAt: now.toISOString(),
    });
    expect(single.id).not.toBe('ev-s');
    expect(single.recurrence).toBeUndefined();
    expect([single.start, single.end]).toEqual([at(2026, 3, 30, 11).toISOString(), at(2026, 3, 30, 11, 30).toISOString()]);
  });

  it('the whole series from a later occurrence keeps its first date', () => {
    const start = at(2026, 3, 30, 9).toISOString();
    const draft = { ...draftOfEvent(daily, { start, end: at(2026, 3, 30, 10).toISOString() }), startTime: '08:00', endTime: '08:30' };
    const [series] = planSave({ draft, existing: daily, occurrenceStart: start, scope: 'series', now, newId }).put;
    expect([series.id, series.start, series.updatedAt]).toEqual(['ev-s', at(2026, 3, 23, 8).toISOString(), now.toISOString()]);
  });

  it('guests and the invite switch decide whether the invitation goes', () => {
    const guest = { id: 'p-bo', name: 'Bo', email: 'bo@example.org', hue: 200 };
    const draft = { ...newEventDraft(at(2026, 3, 5, 9), 'a1', '#1'), title: 'X', attendees: [guest] };
    expect(planSave({ draft, scope: 'series', now, newId }).invite).toMatch(/^ev-new-/);
    expect(planSave({ draft: { ...draft, invite: false }, scope: 'series', now, newId }).invite).toBeNull();
  });
});

describe('deleting', () => {
  it('one occurrence is an exception; a plain event is removed', () => {
    const start = at(2026, 3, 24, 9).toISOString();
    expect(planDelete(daily, 'occurrence', start, now).put[0].recurrence?.exceptions).toEqual([start]);
    expect(planDelete(daily, 'series', start, now)).toEqual({ put: [], remove: ['ev-s'], invite: null });
  });
});
