// @vitest-environment jsdom
// The tour finds its step's element with querySelector: the first mark in the document must be the
// element the step talks about.
import '../../app/testStoreEnv';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyMailbox } from '../../model/mailbox';
import { defaultSettings } from '../../model/settings';
import type { Mailbox } from '../../model/types';
import { tourSteps } from '../../tour/chapters';
import { event, local } from '../model/testEvents';
import { drawCalendarPage } from './testPage';

function drawPage() {
  // two holiday countries: the page shows its holiday filter
  const settings = { ...defaultSettings, calendarCountry: 'ES', calendarExtraCountries: ['AR'], calendarHolidayTint: false, calendarHolidayNames: false };
  const events = [event({ id: 'dentista', title: 'Dentista', start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 11) })];
  const mailbox: Mailbox = { ...emptyMailbox(), settings, events };
  return drawCalendarPage(mailbox);
}

const anchorOf = (id: string) => tourSteps.find((s) => s.id === id)!.anchor;

describe('the calendar page under the tour', () => {
  beforeEach(() => {
    Element.prototype.scrollTo ??= () => {};
    vi.stubGlobal('fetch', () => Promise.reject(new TypeError('no network in tests')));
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each(['month', 'week', 'day', 'year', 'agenda'])('the view step finds the area of the %s view, named by it', (mode) => {
    const { show } = drawPage();
    show('week');
    show(mode);
    const found = document.querySelector<HTMLElement>(anchorOf('calendar.view'))!;
    expect(found.classList.contains('cal__view')).toBe(true);
    expect(found.getAttribute('data-calendar-view')).toBe(mode);
    // the agenda of a month without events shows its empty text in place of the list
    expect(found.querySelector(`[data-calendar-grid="${mode}"], [data-calendar-view="agenda"] > .cal-agenda__empty`)).not.toBeNull();
    expect(document.querySelectorAll(anchorOf('calendar.view'))).toHaveLength(1);
  });

  it("the page's holiday filter is not what the settings' holiday step finds", () => {
    const { container } = drawPage();
    expect(container.querySelector('select.cal__filter')).not.toBeNull();
    expect(container.querySelector(anchorOf('calendar.holidays'))).toBeNull();
  });
});
