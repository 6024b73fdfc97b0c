// @vitest-environment jsdom
import './testStoreEnv';
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

// The store reads the page address when its module loads.
vi.hoisted(() => {
  window.history.replaceState(null, '', '/index.html?letter=msg-late');
  window.matchMedia ??= (() => ({ matches: false })) as never;
});

import { message } from '../model/testkit';
import { mailStore } from '../store/port';
import { Root } from './Root';

// The surfaces are fetched on first use; loaded here so the clock below counts from the first render.
beforeAll(async () => {
  await import('./Surfaces');
});
beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the letter surface outside the shell', () => {
  it('says the message is gone once ready, reloads 1.2, 2.4 and 3.6 s later and no more, and shows the letter once it is there', async () => {
    const init = vi.spyOn(mailStore.getState(), 'init');
    mailStore.setState({ init } as never);
    await act(async () => {
      render(<Root />);
      await vi.advanceTimersByTimeAsync(50);
    });
    expect(screen.getByText('Este correo ya no está en el buzón')).toBeTruthy();
    const before = init.mock.calls.length;
    for (let n = 1; n <= 3; n++) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1200);
      });
      expect(init.mock.calls.length).toBe(before + n);
    }
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(init.mock.calls.length).toBe(before + 3);
    await act(async () => {
      const m = mailStore.getState().mailbox!;
      mailStore.setState({ mailbox: { ...m, messages: [message('msg-late', { subject: 'Por fin' }), ...m.messages] } });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByText('Por fin')).toBeTruthy();
  }, 30_000);
});
