// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { I18nProvider } from '../../i18n';
import type { OccurrenceItem } from '../../model/calendarLayout';
import { emptyMailbox } from '../../model/mailbox';
import { defaultSettings } from '../../model/settings';
import { benchStore } from '../../views/bench/benchStore';
import { ViewStoreContext } from '../../views/port';
import { IconProvider } from '../icons/IconProvider';
import { event, local } from '../model/testEvents';
import { HourGrid } from './HourGrid';
import type { PageActions } from './pageActions';
import { CalendarStoreContext, type CalendarState } from './port';
import type { Decor } from './useDayDecor';

const day = new Date(2026, 2, 18);
const noDecor: Decor = { of: () => ({ holidays: [], tint: null, dot: null, icons: [], weather: null }), place: null, shownCountries: [] };
const actions = new Proxy({}, { get: () => () => {} }) as PageActions;

/** `count` events side by side from 10:00 to 11:00, one lone event from 14:00 to 15:00. */
function items(count: number): OccurrenceItem[] {
  const side = Array.from({ length: count }, (_, i) =>
    event({ id: `side-${i}`, title: `Junta ${i}`, start: local(2026, 3, 18, 10), end: local(2026, 3, 18, 11) }),
  );
  const lone = event({ id: 'lone', title: 'Dentista', start: local(2026, 3, 18, 14), end: local(2026, 3, 18, 15) });
  return [...side, lone].map((e) => ({ event: e, occurrence: { id: e.id, seriesId: e.id, start: e.start, end: e.end, recurrent: false } }));
}

let bodyWidth = 0;
let resized: (() => void) | null = null;

function drawDay(list: OccurrenceItem[]) {
  const mailbox = emptyMailbox();
  const calendar = createStore<CalendarState>()(() => ({ mailbox }) as CalendarState);
  return render(
    <I18nProvider language="es">
      <ViewStoreContext.Provider value={benchStore(mailbox)}>
        <CalendarStoreContext.Provider value={calendar}>
          <IconProvider folderPath="" scan={false}>
            <HourGrid kind="day" days={[day]} items={list} settings={defaultSettings} decor={noDecor} contacts={[]} actions={actions} />
          </IconProvider>
        </CalendarStoreContext.Provider>
      </ViewStoreContext.Provider>
    </I18nProvider>,
  );
}

const blocks = (c: HTMLElement) =>
  [...c.querySelectorAll<HTMLElement>('.cal-block')].map((b) => ({ title: b.title, text: b.textContent, label: b.getAttribute('aria-label') }));

describe('hour grid blocks and the width they are drawn at', () => {
  beforeEach(() => {
    // jsdom scrolls nothing
    Element.prototype.scrollTo ??= () => {};
    // jsdom lays nothing out: the grid's body reports the width a test gives it
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      return { width: this.classList.contains('cal-hours__body') ? bodyWidth : 0 } as DOMRect;
    });
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: () => void) {
          resized = callback;
        }
        observe() {}
        disconnect() {
          resized = null;
        }
      },
    );
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it.each([
    // body width (56 px of hour labels), events side by side: blocks without text, and with it
    { width: 56 + 400, side: 10, bare: 0 }, // 40 px each
    { width: 56 + 400, side: 20, bare: 0 }, // 20 px each: room for a glyph
    { width: 56 + 400, side: 21, bare: 21 }, // 19 px each
    { width: 56 + 100, side: 10, bare: 10 }, // 10 px each
  ])('a column of $width px with $side events side by side draws $bare of them without text', ({ width, side, bare }) => {
    bodyWidth = width;
    const { container } = drawDay(items(side));
    const drawn = blocks(container);
    expect(drawn).toHaveLength(side + 1);
    const textless = drawn.filter((b) => b.text === '');
    expect(textless).toHaveLength(bare);
    // a block without text keeps its title as tooltip, and its title and time as its name
    for (const b of textless) expect(b.label).toBe(`${b.title} 10:00 – 11:00 · 1 h`);
    expect(drawn.find((b) => b.title === 'Dentista')).toEqual({ title: 'Dentista', text: 'Dentista14:00 – 15:00 · 1 h', label: null });
  });

  it('draws the text once the grid grows wide enough, and every text where nothing is laid out', () => {
    bodyWidth = 56 + 100;
    const { container } = drawDay(items(10));
    expect(blocks(container).filter((b) => b.text === '')).toHaveLength(10);
    bodyWidth = 56 + 300;
    act(() => resized?.());
    expect(blocks(container).filter((b) => b.text === '')).toHaveLength(0);
    bodyWidth = 0;
    act(() => resized?.());
    expect(blocks(container).filter((b) => b.text === '')).toHaveLength(0);
  });

  it('draws the slots after the first frame, each named with its day and time', async () => {
    bodyWidth = 56 + 300;
    const { container } = drawDay(items(1));
    expect(container.querySelectorAll('.cal-slot')).toHaveLength(0);
    await act(() => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r))));
    const slots = [...container.querySelectorAll('.cal-slot')];
    expect(slots).toHaveLength(48);
    expect(slots[20].getAttribute('aria-label')).toContain('miércoles, 18 de marzo');
    expect(slots[20].getAttribute('aria-label')).toContain('10:00');
  });
});
