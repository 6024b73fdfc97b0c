// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
  window.history.replaceState(null, '', '/index.html?letter=msg-late');
  window.matchMedia ??= (() => ({ matches: false })) as never;
});
afterEach(() => {
  vi.useRealTimers();
  vi.resetModules();
});

describe('the letter surface outside the shell', () => {
  it('says the message is gone once ready, reloads 1.2, 2.4 and 3.6 s later and no more, and shows the letter once it is there', async () => {
    const { mailStore } = await import('../store');
    const { Root } = await import('./Root');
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
    const { message } = await import('../model/testkit');
    await act(async () => {
      const m = mailStore.getState().mailbox!;
      mailStore.setState({ mailbox: { ...m, messages: [message('msg-late', { subject: 'Por fin' }), ...m.messages] } });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByText('Por fin')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(init.mock.calls.length).toBe(before + 3);
  });
});
