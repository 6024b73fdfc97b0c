// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { mailboxWith, message } from '../../model/testkit';
import { benchStore } from '../bench/benchStore';
import { ViewStoreContext } from '../port';
import { Desk } from './Desk';

beforeAll(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as never;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// six days of eight messages each, every one in its own thread: three rows a day in a 1024-wide window's three columns
const messages = Array.from({ length: 48 }, (_, i) =>
  message(`m${i}`, { date: new Date(2026, 2, 18 - Math.floor(i / 8), 20 - (i % 8)).toISOString(), threadId: `t${i}` }),
);

describe("the desk's first frame", () => {
  it('fills the rows that may be in sight, keeps the places of the others, and fills them once the page is idle', () => {
    vi.useFakeTimers();
    const store = benchStore(mailboxWith(messages));
    const { container } = render(
      <I18nProvider language="es">
        <ViewStoreContext.Provider value={store}>
          <Desk />
        </ViewStoreContext.Provider>
      </I18nProvider>,
    );
    const periods = () =>
      [...container.querySelectorAll<HTMLElement>('[data-period]')].map((p) => [
        p.querySelectorAll('[data-message-drag]').length,
        p.querySelectorAll('.tile--later').length,
      ]);
    // 768 high: the first day's three rows, one row of the second day; the rest of it kept as places
    expect(innerHeight).toBe(768);
    expect(periods()).toEqual([
      [8, 0],
      [3, 5],
    ]);
    const later = container.querySelector('.tile--later')!;
    expect(later.className).toContain('tile--sm');
    act(() => vi.advanceTimersByTime(1000));
    expect(periods().slice(0, 2)).toEqual([
      [8, 0],
      [8, 0],
    ]);
    expect(container.querySelector('.tile--later')).toBe(null);
  });
});
