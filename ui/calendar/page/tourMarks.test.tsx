// @vitest-environment jsdom
// The tour finds its step's element with querySelector: the first mark in the document must be the
// element the step talks about.
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { emptyMailbox } from '../../model/mailbox';
import { defaultSettings } from '../../model/settings';
import type { Mailbox } from '../../model/types';
import { benchStore } from '../../views/bench/benchStore';
import { ViewStoreContext } from '../../views/port';
import { tourSteps } from '../../tour/chapters';
import { calendarStore } from '../bench/calendarStore';
import { IconProvider } from '../icons/IconProvider';
import { event, local } from '../model/testEvents';
import { CalendarPage } from './CalendarPage';
import { CalendarStoreContext } from './port';

function drawPage() {
  // two holiday countries: the page shows its holiday filter
  const settings = { ...defaultSettings, calendarCountry: 'ES', calendarExtraCountries: ['AR'], calendarHolidayTint: false, calendarHolidayNames: false };
  const events = [event({ id: 'dentista', title: 'Dentista', start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 11) })];
  const mailbox: Mailbox = { ...emptyMailbox(), settings, events };
  const store = calendarStore(mailbox, 'month', new Date(2026, 2, 18, 10));
  const page = render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={benchStore(mailbox)}>
        <CalendarStoreContext.Provider value={store}>
          <IconProvider folderPath="" scan={false}>
            <CalendarPage />
          </IconProvider>
        </CalendarStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  const show = (mode: string) => act(() => store.getState().setCalendarMode(mode));
  return { ...page, show };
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
