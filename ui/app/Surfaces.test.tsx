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

describe('the look of a letter window', () => {
  it("follows the mailbox's theme, contrast and colours, as the main window does", async () => {
    const { ThemeProvider } = await import('../theme/ThemeProvider');
    const m = mailStore.getState().mailbox!;
    await act(async () => {
      mailStore.setState({ mailbox: { ...m, settings: { ...m.settings, theme: 'light', contrast: 'alto', palette: { house: { wax: '#123456' } } } } });
      render(
        <ThemeProvider>
          <Root />
        </ThemeProvider>,
      );
      await vi.advanceTimersByTimeAsync(50);
    });
    const root = document.documentElement;
    expect(root.classList.contains('dark')).toBe(false);
    expect(root.getAttribute('data-contrast')).toBe('alto');
    expect(root.style.getPropertyValue('--wax')).toBe('#123456');
    await act(async () => {
      const now = mailStore.getState().mailbox!;
      mailStore.setState({ mailbox: { ...now, settings: { ...now.settings, theme: 'dark', contrast: 'normal', palette: {} } } });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(root.classList.contains('dark')).toBe(true);
    expect(root.hasAttribute('data-contrast')).toBe(false);
    expect(root.style.getPropertyValue('--wax')).toBe('');
  });
});

describe('the toasts above the docked compose sheet', () => {
  it.each([
    [0, 24],
    [640, 704],
    [300, 364],
  ])('a sheet %i px high puts them %i px from the bottom', async (height, bottom) => {
    const { toastOffset } = await import('./toastOffset');
    expect(toastOffset(height)).toBe(bottom);
  });
});
