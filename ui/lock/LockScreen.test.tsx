// @vitest-environment jsdom
import '../app/testStoreEnv';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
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
