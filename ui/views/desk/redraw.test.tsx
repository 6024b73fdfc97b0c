// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { createElement, memo, Profiler, type ComponentProps } from 'react';
import { afterEach, beforeAll, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { mailboxWith, message } from '../../model/testkit';
import { benchStore } from '../bench/benchStore';
import type { EnvelopeTileProps } from '../envelope/EnvelopeTile';
import { ViewStoreContext } from '../port';
import { CommandPalette } from '../palette/CommandPalette';
import { Desk } from './Desk';

// Every time an envelope tile is drawn, by message id; every period laid out; every weight summed.
const drawn = vi.hoisted(() => ({
  ids: [] as string[],
  buttons: [] as string[],
  periods: 0,
  weights: [] as string[],
  tops: 0,
  boxes: 0,
  palette: 0,
  deskCommits: 0,
}));
vi.mock('./grouping', async (importOriginal) => {
  const real = await importOriginal<typeof import('./grouping')>();
  return {
    ...real,
    periodCells: ((...args: Parameters<typeof real.periodCells>) => {
      drawn.periods++;
      return real.periodCells(...args);
    }) as typeof real.periodCells,
  };
});
// every time the column's period tops are worked out again (the drawn range follows them)
vi.mock('./window', async (importOriginal) => {
  const real = await importOriginal<typeof import('./window')>();
  return {
    ...real,
    periodTops: ((...args: Parameters<typeof real.periodTops>) => {
      drawn.tops++;
      return real.periodTops(...args);
    }) as typeof real.periodTops,
  };
});
vi.mock('../envelope/weight', async (importOriginal) => {
  const real = await importOriginal<typeof import('../envelope/weight')>();
  return {
    ...real,
    deskEnvelopeSize: ((
      m: Parameters<typeof real.deskEnvelopeSize>[0] & { id: string },
      ...rest: Parameters<typeof real.deskEnvelopeSize> extends [unknown, ...infer R] ? R : never
    ) => {
      drawn.weights.push(m.id);
      return real.deskEnvelopeSize(m, ...rest);
    }) as typeof real.deskEnvelopeSize,
  };
});
vi.mock('../envelope/EnvelopeTile', async (importOriginal) => {
  const real = await importOriginal<typeof import('../envelope/EnvelopeTile')>();
  const Counted = memo(function Counted(props: EnvelopeTileProps) {
    drawn.ids.push(props.message.id);
    return createElement(real.EnvelopeTile, props);
  });
  return { ...real, EnvelopeTile: Counted };
});
// every time the boxes are drawn
vi.mock('./DeskBoxes', async (importOriginal) => {
  const real = await importOriginal<typeof import('./DeskBoxes')>();
  const Counted = memo(function Counted(props: ComponentProps<typeof real.DeskBoxes>) {
    drawn.boxes++;
    return createElement(real.DeskBoxes, props);
  });
  return { ...real, DeskBoxes: Counted };
});
// every time a select button is drawn, by message id (its label is worked out once per drawing)
vi.mock('../envelope/print', async (importOriginal) => {
  const real = await importOriginal<typeof import('../envelope/print')>();
  return {
    ...real,
    selectLabel: ((m: Parameters<typeof real.selectLabel>[0] & { id: string }, t: Parameters<typeof real.selectLabel>[1]) => {
      drawn.buttons.push(m.id);
      return real.selectLabel(m, t);
    }) as typeof real.selectLabel,
  };
});

beforeAll(() => {
  window.matchMedia ??= (() => ({ matches: false, addEventListener() {}, removeEventListener() {} })) as never;
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as never;
});
afterEach(cleanup);

// Two days of mail, each message in its own thread so every one is an envelope.
const day = (d: number, h: number) => new Date(2026, 2, d, h).toISOString();
const messages = ['a', 'b', 'c', 'd', 'e', 'f'].map((id, i) => message(id, { date: day(18 - (i % 2), 10 + i), unread: i < 3, body: [`Carta ${id}`] }));

function mountDesk() {
  const store = benchStore(mailboxWith(messages));
  const view = render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={store}>
        <Profiler id="desk" onRender={() => drawn.deskCommits++}>
          <Desk />
        </Profiler>
        <Profiler id="palette" onRender={() => drawn.palette++}>
          <CommandPalette />
        </Profiler>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
  const tile = (id: string) => view.container.querySelector(`[data-message-drag="${id}"]`)!;
  const pressed = (id: string) => tile(id).querySelector('.tile__select')!.getAttribute('aria-pressed');
  return { store, tile, pressed };
}

/** The tiles drawn by `change`, sorted. */
function redrawnBy(change: () => void): string[] {
  drawn.ids = [];
  drawn.buttons = [];
  drawn.periods = 0;
  drawn.weights = [];
  drawn.tops = 0;
  drawn.boxes = 0;
  drawn.palette = 0;
  drawn.deskCommits = 0;
  act(change);
  return [...drawn.ids].sort();
}

describe('the desk redraws only what changed', () => {
  it('draws each envelope once, then only those an opening or a read mark touches; a selection only select buttons', () => {
    const { store, tile, pressed } = mountDesk();
    expect([...drawn.ids].sort()).toEqual(['a', 'b', 'c', 'd', 'e', 'f']);

    // a selection redraws no envelope, only the select buttons whose state it changes
    const buttonsBy = (change: () => void) => [redrawnBy(change), [...drawn.buttons].sort()];
    expect(buttonsBy(() => store.getState().setSelection(['a', 'd']))).toEqual([[], ['a', 'd']]);
    expect(drawn.periods).toBe(0);
    expect(['a', 'b', 'c', 'd'].map(pressed)).toEqual(['true', 'false', 'false', 'true']);
    expect(buttonsBy(() => store.getState().setSelection(['d', 'e']))).toEqual([[], ['a', 'e']]);
    expect(drawn.deskCommits).toBe(1);
    expect(['a', 'd', 'e'].map(pressed)).toEqual(['false', 'true', 'true']);
    expect(buttonsBy(() => store.getState().clearSelection())).toEqual([[], ['d', 'e']]);
    expect(['a', 'b', 'c', 'd', 'e', 'f'].map(pressed)).toEqual(Array(6).fill('false'));

    // the letter inside is set only once its envelope has opened, and stays for the closing
    const letter = (id: string) => tile(id).querySelector('.env__letter')!.textContent;
    expect(letter('b')).toBe('');
    expect(redrawnBy(() => store.getState().open('b'))).toEqual(['b']);
    expect(letter('b')).not.toBe('');
    expect(redrawnBy(() => store.getState().open(null))).toEqual(['b']);
    expect(letter('b')).not.toBe('');
    expect(letter('a')).toBe('');

    expect(tile('c').querySelector('.env--unread')).not.toBe(null);
    expect(redrawnBy(() => store.getState().markRead(['c'], true))).toEqual(['c']);
    // in one pass: nothing left queued makes the envelope draw again after the frame
    expect(drawn.deskCommits).toBe(1);
    // only the day holding it is laid out again, only its weight summed again
    expect(drawn.periods).toBe(1);
    expect(drawn.weights).toEqual(['c']);
    // no period changed its size: the heights and the drawn range stand
    expect(drawn.tops).toBe(0);
    // nor the boxes (there are none to count for), nor the closed palette
    expect([drawn.boxes, drawn.palette]).toEqual([0, 0]);
    expect(tile('c').querySelector('.env--unread')).toBe(null);
    expect(tile('a').querySelector('.env--unread')).not.toBe(null);
    // the seal goes with the read mark, and comes back with an unread one
    expect(tile('c').querySelector('.env__seal')).toBe(null);
    expect(tile('a').querySelector('.env__seal')).not.toBe(null);
    act(() => store.getState().markRead(['c'], false));
    expect(tile('c').querySelector('.env__seal')).not.toBe(null);
  });

  it('draws its new-box button in its first commit, in the desk outside its scrolling layer', () => {
    drawn.deskCommits = 0;
    mountDesk();
    // the mount alone: the popover (whose anchor Radix sets in a layout effect) waits for its first opening
    expect(drawn.deskCommits).toBe(1);
    const button = document.querySelector('[data-new-box]')!;
    expect(button.closest('.newbox')!.parentElement!.hasAttribute('data-desk')).toBe(true);
    expect(button.closest('[data-desk-scroll]')).toBe(null);
  });

  it('redraws nothing when the store changes what the desk does not show', () => {
    const { store } = mountDesk();
    expect(redrawnBy(() => store.setState({ pendingOps: 3, boxPulse: { x: 1 } }))).toEqual([]);
    // a read mark on a message already read leaves every record as it was
    expect(redrawnBy(() => store.getState().markRead(['d'], true))).toEqual([]);
    expect(drawn.periods).toBe(0);
    expect(drawn.weights).toEqual([]);
  });

  it('draws again on a resize only when the grid gets another number of columns', () => {
    const width = window.innerWidth;
    const resize = (w: number) => () => {
      Object.defineProperty(window, 'innerWidth', { configurable: true, value: w });
      window.dispatchEvent(new Event('resize'));
    };
    try {
      resize(1300)();
      mountDesk();
      // four columns either way
      redrawnBy(resize(1400));
      expect([drawn.deskCommits, drawn.tops]).toEqual([0, 0]);
      // three: the periods' heights are estimated again
      redrawnBy(resize(900));
      expect(drawn.deskCommits).toBe(1);
      expect(drawn.tops).toBeGreaterThan(0);
    } finally {
      resize(width)();
    }
  });

  it('keeps the selection bar once drawn: hidden and inert while nothing is selected, the count shown otherwise', async () => {
    vi.useFakeTimers();
    try {
      const { store } = mountDesk();
      const bar = () => document.querySelector<HTMLElement>('[data-selection-bar]');
      expect(bar()).toBe(null);
      // drawn ahead once the page is quiet, out of sight and out of reach
      await act(async () => vi.advanceTimersByTime(1000));
      expect([bar()!.getAttribute('aria-hidden'), bar()!.hasAttribute('inert'), bar()!.classList.contains('selbar--on')]).toEqual(['true', true, false]);
      act(() => store.getState().setSelection(['a', 'd']));
      expect([bar()!.getAttribute('aria-hidden'), bar()!.hasAttribute('inert'), bar()!.classList.contains('selbar--on')]).toEqual([null, false, true]);
      expect(bar()!.textContent).toContain('2 seleccionados');
      act(() => store.getState().clearSelection());
      expect([bar()!.getAttribute('aria-hidden'), bar()!.hasAttribute('inert')]).toEqual(['true', true]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows the selection bar at once for a selection made before the page was quiet', () => {
    const { store } = mountDesk();
    act(() => store.getState().setSelection(['b']));
    const bar = document.querySelector<HTMLElement>('[data-selection-bar]')!;
    expect([bar.getAttribute('aria-hidden'), bar.textContent?.includes('1 ')]).toEqual([null, true]);
  });
});
