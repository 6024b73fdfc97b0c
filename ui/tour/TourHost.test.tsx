// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { beforeEach } from 'vitest';
import { I18nProvider } from '../i18n';
import { account, mailboxWith } from '../model/testkit';
import { mailStore, useMailStore } from '../store/port';
import { TourHost } from './TourHost';
import { tourStore } from './tourStore';

// Stand-ins for the screens the steps point at.
function Screens() {
  const composeOpen = useMailStore((s) => s.composeOpen);
  return (
    <>
      <div data-top-bar />
      <div data-app-spine />
      <div data-account-tabs />
      <button data-new-mail>new</button>
      {composeOpen && (
        <div data-compose-sheet>
          <div data-compose-signature />
          <button data-compose-send>send</button>
        </div>
      )}
    </>
  );
}

const codeThere = () => Promise.resolve();

function mount() {
  return render(
    <I18nProvider language="en">
      <Screens />
      <TourHost pageCode={codeThere} />
    </I18nProvider>,
  );
}

const key = (k: string) => act(() => void fireEvent.keyDown(window, { key: k }));
const stepShown = () => document.querySelector('[data-tour]')?.getAttribute('data-tour-step') ?? null;

beforeEach(() => {
  tourStore.setState({ state: null });
  mailStore.setState({ mailbox: mailboxWith([], { accounts: [account('acc-1')] }), ready: true, page: 'mail', composeOpen: false });
});

it('shows the first card with its progress and moves with the arrow keys', async () => {
  mount();
  act(() => tourStore.getState().open());
  await waitFor(() => expect(screen.getByText('The account bar')).toBeTruthy());
  // One account: the tabs step cannot exist and is not counted.
  expect(document.querySelector('[data-tour-progress]')?.textContent).toBe('1/4 · 1/8');
  expect((screen.getByRole('button', { name: 'Back' }) as HTMLButtonElement).disabled).toBe(true);
  expect(document.activeElement?.textContent).toBe('Next');
  await key('ArrowRight');
  await waitFor(() => expect(stepShown()).toBe('accounts.rail'));
  await key('ArrowLeft');
  await waitFor(() => expect(stepShown()).toBe('accounts.bar'));
  await key('ArrowLeft');
  expect(tourStore.getState().state).toBeNull();
  act(() => tourStore.getState().open('mail'));
  await key('Escape');
  expect(tourStore.getState().state).toBeNull();
});

it('skips a step whose element never shows, after 600 ms', async () => {
  // Two accounts, so the tabs step can exist and is where the skip lands.
  mailStore.setState({ mailbox: mailboxWith([], { accounts: [account('acc-1'), account('acc-2')] }) });
  mount();
  // The settings page with its accounts section is not drawn here.
  act(() => tourStore.getState().setState({ chapter: 'accounts', index: 2 }));
  await waitFor(() => expect(tourStore.getState().state).toEqual({ chapter: 'accounts', index: 4 }), { timeout: 3000 });
  expect(mailStore.getState().mailbox?.settings.tourDone).toEqual([]);
});

it('counts the 600 ms from when the code of the page is there: a page fetched slowly is not skipped', async () => {
  let arrive = () => {};
  const code = new Promise<void>((done) => (arrive = done));
  // A screen fetched the first time it is shown: its element is drawn once its code has come.
  function LateSettings() {
    const page = useMailStore((s) => s.page);
    const [loaded, setLoaded] = useState(false);
    useEffect(() => void code.then(() => setLoaded(true)), []);
    return page === 'settings' && loaded ? <button data-settings-section="accounts">accounts</button> : null;
  }
  render(
    <I18nProvider language="en">
      <Screens />
      <LateSettings />
      <TourHost pageCode={(place) => (place.page === 'settings' ? code : codeThere())} />
    </I18nProvider>,
  );
  act(() => tourStore.getState().setState({ chapter: 'accounts', index: 2 }));
  await act(() => new Promise((done) => setTimeout(done, 900)));
  expect(tourStore.getState().state).toEqual({ chapter: 'accounts', index: 2 });
  expect(mailStore.getState().page).toBe('mail');
  await act(async () => arrive());
  await waitFor(() => expect(stepShown()).toBe('accounts.add'));
  expect(mailStore.getState().page).toBe('settings');
});

it('closes the compose sheet it opened unless something was typed in it', async () => {
  mount();
  act(() => tourStore.getState().open('writing'));
  await waitFor(() => expect(stepShown()).toBe('writing.new'));
  await key('ArrowRight');
  await waitFor(() => expect(stepShown()).toBe('writing.fields'));
  expect(mailStore.getState().composeOpen).toBe(true);
  await key('ArrowRight');
  await key('ArrowRight');
  await waitFor(() => expect(stepShown()).toBe('writing.send'));
  expect(screen.getByRole('button', { name: 'Next' })).toBeTruthy();
  await key('ArrowRight');
  await waitFor(() => expect(mailStore.getState().composeOpen).toBe(false));
  expect(mailStore.getState().mailbox?.settings.tourDone).toEqual(['writing']);

  act(() => tourStore.getState().setState({ chapter: 'writing', index: 1 }));
  await waitFor(() => expect(mailStore.getState().composeOpen).toBe(true));
  act(() => mailStore.getState().updateDraft({ subject: 'H' }));
  await key('Escape');
  expect(tourStore.getState().state).toBeNull();
  await act(async () => undefined);
  expect(mailStore.getState().composeOpen).toBe(true);
});

it('reads Finish on the last step of the last pending chapter', async () => {
  const all = ['accounts', 'mail', 'contacts', 'calendar', 'writing', 'notifications', 'import'];
  mailStore.getState().setSettings({ tourDone: all });
  mount();
  act(() => tourStore.getState().setState({ chapter: 'writing', index: 0 }));
  await waitFor(() => expect(stepShown()).toBe('writing.new'));
  expect(screen.getByRole('button', { name: 'Next' })).toBeTruthy();
  mailStore.getState().setSettings({ tourDone: [...all, 'settings'].filter((c) => c !== 'writing') });
  act(() => tourStore.getState().setState({ chapter: 'writing', index: 3 }));
  await waitFor(() => expect(screen.getByRole('button', { name: 'Finish' })).toBeTruthy());
});
