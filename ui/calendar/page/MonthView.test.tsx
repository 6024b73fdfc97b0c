// @vitest-environment jsdom
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { I18nProvider } from '../../i18n';
import { emptyMailbox } from '../../model/mailbox';
import { defaultSettings } from '../../model/settings';
import { benchStore } from '../../views/bench/benchStore';
import { ViewStoreContext } from '../../views/port';
import { IconProvider } from '../icons/IconProvider';
import { event, local } from '../model/testEvents';
import { MonthView } from './MonthView';
import type { PageActions } from './pageActions';
import { CalendarStoreContext, type CalendarState } from './port';
import type { Decor } from './useDayDecor';
import { occurrencesIn } from './useOccurrences';

const noDecor: Decor = { of: () => ({ holidays: [], tint: null, dot: null, icons: [], weather: null }), place: null, shownCountries: [] };
const actions = new Proxy({}, { get: () => () => {} }) as PageActions;

describe('the list under the month grid', () => {
  it('names each day with events and its count in the first frame', () => {
    const events = [
      event({ id: 'a', title: 'Dentista', start: local(2026, 3, 18, 9), end: local(2026, 3, 18, 10) }),
      event({ id: 'b', title: 'Junta', start: local(2026, 3, 18, 12), end: local(2026, 3, 18, 13) }),
      event({ id: 'c', title: 'Cena', start: local(2026, 3, 20, 21), end: local(2026, 3, 20, 22) }),
    ];
    const mailbox = emptyMailbox();
    const calendar = createStore<CalendarState>()(() => ({ mailbox }) as CalendarState);
    const anchor = new Date(2026, 2, 18);
    const { container } = render(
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
    // the list is in sight under the grid: its days come whole with the grid's first frame
    const days = () => [...container.querySelectorAll<HTMLElement>('.cal-month__list > li')];
    expect(days().map((d) => [d.id, d.querySelector('strong')?.textContent, d.querySelector('.cal-month__n')?.textContent])).toEqual([
      ['cal-list-2026-03-18', 'miércoles, 18 de marzo', '2'],
      ['cal-list-2026-03-20', 'viernes, 20 de marzo', '1'],
    ]);
  });
});
