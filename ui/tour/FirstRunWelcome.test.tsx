// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { I18nProvider } from '../i18n';
import { mailboxWith } from '../model/testkit';
import { mailStore } from '../store/port';
import { FirstRunWelcome } from './FirstRunWelcome';
import { tourStore } from './tourStore';

const mount = () =>
  render(
    <I18nProvider language="en">
      <FirstRunWelcome />
    </I18nProvider>,
  );

beforeEach(() => {
  (window as { __pelmoraWelcome?: string }).__pelmoraWelcome = 'auto';
  tourStore.setState({ state: null });
  mailStore.setState({ mailbox: mailboxWith([]), ready: true });
});
afterEach(() => {
  delete (window as { __pelmoraWelcome?: string }).__pelmoraWelcome;
});

it('starts on the tour button, and Escape dismisses it for good before any other handler', () => {
  let later = 0;
  const other = () => later++;
  window.addEventListener('keydown', other);
  mount();
  expect(screen.getByRole('dialog')).toBeTruthy();
  expect(document.activeElement?.textContent).toBe('Take the tour');
  act(() => void fireEvent.keyDown(window, { key: 'Escape' }));
  window.removeEventListener('keydown', other);
  expect(later).toBe(0);
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(mailStore.getState().mailbox?.settings.welcomeSeen).toBe(true);
});

it('starts on the start button when the tour is off, and shows no tour button', () => {
  mailStore.getState().setSettings({ tourEnabled: false });
  mount();
  expect(document.activeElement?.textContent).toBe('Start using it');
  expect(screen.queryByText('Take the tour')).toBeNull();
});

it('opens the tour at the first pending chapter, or from the start when all are done', () => {
  mailStore.getState().setSettings({ tourDone: ['accounts'] });
  const view = mount();
  act(() => void fireEvent.click(screen.getByText('Take the tour')));
  expect(tourStore.getState().state).toEqual({ chapter: 'mail', index: 0 });
  view.unmount();

  mailStore
    .getState()
    .setSettings({ welcomeSeen: false, tourDone: ['accounts', 'mail', 'contacts', 'calendar', 'writing', 'notifications', 'import', 'settings'] });
  tourStore.setState({ state: null });
  mount();
  act(() => void fireEvent.click(screen.getByText('Take the tour')));
  expect(tourStore.getState().state).toEqual({ chapter: 'accounts', index: 0 });
  expect(mailStore.getState().mailbox?.settings.tourDone).toEqual([]);
});
