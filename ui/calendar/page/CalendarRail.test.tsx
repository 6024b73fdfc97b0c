// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { renderToString } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { I18nProvider } from '../../i18n';
import { emptyMailbox } from '../../model/mailbox';
import { message } from '../../model/testkit';
import type { Contact, Message } from '../../model/types';
import { calendarStore } from '../bench/calendarStore';
import { CalendarRail } from './CalendarRail';
import { CalendarStoreContext } from './port';

function drawRail(messages: Message[], language: 'es' | 'en' = 'es') {
  const store = calendarStore(emptyMailbox(), 'month', new Date(2026, 2, 18, 10));
  store.getState().setCalendarRail('snoozed');
  return render(
    <I18nProvider language={language}>
      <CalendarStoreContext.Provider value={store}>
        <CalendarRail contacts={[]} messages={messages} drag={() => ({ onPointerDown: () => {} })} onAdd={() => {}} />
      </CalendarStoreContext.Provider>
    </I18nProvider>,
  );
}

describe('the rail of mail to snooze', () => {
  it.each([
    ['es', 'No hay correo sin leer para posponer'],
    ['en', 'No unread mail to snooze'],
  ] as const)('with no unread inbox mail says so (%s)', (language, text) => {
    const read = message('read', { unread: false });
    const sent = message('sent', { folder: 'sent' });
    const { getByText, container } = drawRail([read, sent], language);
    expect(getByText(text)).toBeTruthy();
    expect(container.querySelectorAll('[data-rail-mail]')).toHaveLength(0);
  });

  it('with unread inbox mail lists it and says nothing of an empty rail', () => {
    const { container, queryByText } = drawRail([message('m1'), message('m2', { unread: false })]);
    expect([...container.querySelectorAll('[data-rail-mail]')].map((li) => li.getAttribute('data-rail-mail'))).toEqual(['m1']);
    expect(queryByText('No hay correo sin leer para posponer')).toBeNull();
  });
});

describe('the rail opened the first time', () => {
  const ana: Contact = { id: 'c1', name: 'Ana Ruiz', email: 'ana@example.org', hue: 10 };
  const rail = (store: ReturnType<typeof calendarStore>, contacts: Contact[]) => (
    <I18nProvider language="es">
      <CalendarStoreContext.Provider value={store}>
        <CalendarRail contacts={contacts} messages={[message('m1')]} drag={() => ({ onPointerDown: () => {} })} onAdd={() => {}} />
      </CalendarStoreContext.Provider>
    </I18nProvider>
  );
  const selectedTab = (root: ParentNode) => root.querySelector('[role="tab"][aria-selected="true"]')?.textContent;

  it.each([
    ['no contacts: the snoozed mail from the first render on', [], 'Pospuestos', 'snoozed'],
    ['contacts: the contacts', [ana], 'Contactos', 'contacts'],
  ] as const)('with %s', (_, contacts, tab, kept) => {
    const store = calendarStore(emptyMailbox(), 'month', new Date(2026, 2, 18, 10));
    expect(store.getState().calendarRail).toBe('contacts');
    // the first render, before any effect has run
    const first = document.createElement('div');
    first.innerHTML = renderToString(rail(store, [...contacts]));
    expect(selectedTab(first)).toBe(tab);
    const { container } = render(rail(store, [...contacts]));
    expect(selectedTab(container)).toBe(tab);
    expect(store.getState().calendarRail).toBe(kept);
  });

  it('lets the contacts tab be chosen after opening on the snoozed mail', () => {
    const store = calendarStore(emptyMailbox(), 'month', new Date(2026, 2, 18, 10));
    const { container } = render(rail(store, []));
    act(() => store.getState().setCalendarRail('contacts'));
    expect(selectedTab(container)).toBe('Contactos');
  });
});
