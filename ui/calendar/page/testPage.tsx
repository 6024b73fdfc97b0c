// The whole calendar page over a mailbox, for tests that look at what it draws.
import { act, render } from '@testing-library/react';
import { I18nProvider } from '../../i18n';
import type { Mailbox } from '../../model/types';
import { benchStore } from '../../views/bench/benchStore';
import { ViewStoreContext } from '../../views/port';
import { calendarStore } from '../bench/calendarStore';
import { IconProvider } from '../icons/IconProvider';
import { CalendarPage } from './CalendarPage';
import { CalendarStoreContext } from './port';

/** The page on its month view around 18 March 2026; `show` switches the view as its tabs do. */
export function drawCalendarPage(mailbox: Mailbox) {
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
  return { ...page, store, show };
}
