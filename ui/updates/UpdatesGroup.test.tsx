// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, render, screen } from '@testing-library/react';
import { I18nProvider } from '../i18n';
import { mailboxWith } from '../model/testkit';
import { mailStore } from '../store/port';
import { UpdatesGroup } from './UpdatesGroup';
import { updateStore } from './updateStore';

const mount = () =>
  render(
    <I18nProvider language="en">
      <UpdatesGroup />
    </I18nProvider>,
  );

beforeEach(() => {
  mailStore.setState({ mailbox: mailboxWith([]), ready: true });
});

it('checks when shown idle, and outside the shell finds itself current', async () => {
  updateStore.setState({ phase: 'idle' });
  await act(async () => {
    mount();
  });
  expect(updateStore.getState().phase).toBe('current');
  expect(document.querySelector('[data-updates-group]')).toBeTruthy();
  expect(document.querySelector('[data-update-current]')?.textContent).toBe('v1.1.22');
});

it('says the backup failed while the update went on, and shows the progress line', () => {
  updateStore.setState({
    phase: 'downloading',
    next: { version: '1.2.0', notes: null, date: null },
    downloaded: 1536,
    total: 3072,
    backupFailed: true,
    backupPath: null,
  });
  mount();
  expect(screen.getByText(/The backup could not be saved/)).toBeTruthy();
  expect(screen.getByText('50% · 1.5 KB / 3 KB')).toBeTruthy();
  expect(screen.getByText('v1.2.0', { exact: false })).toBeTruthy();
});

it('shows the class of an error and the text as it came', () => {
  updateStore.setState({
    phase: 'error',
    error: 'updates.error.signature',
    errorDetail: 'update refused: the package signature does not match',
    backupFailed: false,
  });
  mount();
  expect(screen.getByText('update refused: the package signature does not match')).toBeTruthy();
  expect(screen.getByText("The package signature does not match this application's: the update will not install.")).toBeTruthy();
});
