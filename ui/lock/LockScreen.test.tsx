// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

afterEach(cleanup);
import { I18nProvider } from '../i18n';
import { lockRecordText, newLockRecord } from './lockRecord';
import { LockScreen, pinDigits } from './LockScreen';
import { lockStore } from './lockStore';
import { lockStorageKey } from './vaults';

it.each([
  ['12-34 56', '123456'],
  ['pin: 9 8 7 6 5 4 3 2 1 0', '98765432'],
  ['abc', ''],
])('keeps only the digits of %j', (typed, kept) => {
  expect(pinDigits(typed)).toBe(kept);
});

it('shows the error on a wrong PIN, empties the field, and opens on the right one', async () => {
  localStorage.setItem(lockStorageKey, lockRecordText(await newLockRecord('2580')));
  await lockStore.getState().check();
  expect(lockStore.getState().status).toBe('locked');
  render(
    <I18nProvider language="en">
      <LockScreen />
    </I18nProvider>,
  );
  const field = screen.getByLabelText('PIN') as HTMLInputElement;
  const submit = screen.getByRole('button', { name: 'Unlock' }) as HTMLButtonElement;
  expect(document.activeElement).toBe(field);
  expect(screen.getByText('4–8 digits')).toBeTruthy();

  fireEvent.change(field, { target: { value: '25-8 x' } });
  expect(field.value).toBe('258');
  expect(submit.disabled).toBe(true);

  fireEvent.change(field, { target: { value: '2581' } });
  await act(async () => {
    fireEvent.click(submit);
  });
  await waitFor(() => expect(screen.getByText('That is not the PIN')).toBeTruthy());
  expect(field.value).toBe('');
  expect(field.getAttribute('aria-invalid')).toBe('true');

  fireEvent.change(field, { target: { value: '2580' } });
  expect(screen.queryByText('That is not the PIN')).toBeNull();
  await act(async () => {
    fireEvent.keyDown(field, { key: 'Enter' });
    fireEvent.submit(field.form!);
  });
  await waitFor(() => expect(lockStore.getState().status).toBe('open'));
});

it.each([
  ['en', 'Too many tries: wait 2 s to try again', 'Too many tries: wait 1 s to try again'],
  ['es', 'Demasiados intentos: esperá 2 s para probar de nuevo', 'Demasiados intentos: esperá 1 s para probar de nuevo'],
] as const)('in %s counts down the wait after wrong tries and holds the button until it is over', async (language, first, second) => {
  localStorage.setItem(lockStorageKey, lockRecordText(await newLockRecord('2580')));
  await lockStore.getState().check();
  lockStore.setState({ status: 'locked', attempts: 0, waitUntil: 0 });
  vi.useFakeTimers({ now: 5_000_000 });
  try {
    for (let i = 0; i < 4; i++) {
      vi.setSystemTime(Math.max(Date.now(), lockStore.getState().waitUntil));
      await lockStore.getState().unlock('1111');
    }
    expect(lockStore.getState().waitUntil - Date.now()).toBe(2000);
    render(
      <I18nProvider language={language}>
        <LockScreen />
      </I18nProvider>,
    );
    const field = document.querySelector('[data-lock-input]') as HTMLInputElement;
    const submit = document.querySelector('[data-lock-submit]') as HTMLButtonElement;
    fireEvent.change(field, { target: { value: '2580' } });
    expect(screen.getByText(first)).toBeTruthy();
    expect(submit.disabled).toBe(true);
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByText(second)).toBeTruthy();
    act(() => vi.advanceTimersByTime(1000));
    expect(document.querySelector('[data-lock-wait]')).toBeNull();
    expect(submit.disabled).toBe(false);
  } finally {
    vi.useRealTimers();
  }
  await act(async () => {
    fireEvent.click(document.querySelector('[data-lock-submit]')!);
  });
  await waitFor(() => expect(lockStore.getState().status).toBe('open'));
});
