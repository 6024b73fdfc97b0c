// @vitest-environment jsdom
import { act, fireEvent, render } from '@testing-library/react';
import { Activity } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { layoutColumns, type OccurrenceItem } from '../../model/calendarLayout';
import { defaultSettings } from '../../model/settings';
import { IconProvider } from '../icons/IconProvider';
import { event, local } from '../model/testEvents';
import { BlockLayer } from './BlockLayer';
import { menuTargetOf } from './CalendarMenus';
import type { PageActions } from './pageActions';

const day = new Date(2026, 2, 18);
const item = (id: string, h: number, tint: string): OccurrenceItem => {
  const e = event({ id, title: id, start: local(2026, 3, 18, h), end: local(2026, 3, 18, h + 1), tint });
  return { event: e, occurrence: { id: `${id}@${e.start}`, seriesId: id, start: e.start, end: e.end, recurrent: false } };
};

/** A day column's block layer at 200 px, made ahead for `expected` px when first rendered hidden. */
const layerOf = (list: OccurrenceItem[], actions: PageActions, o: { onColumnPress?: () => void; expected?: number; mode?: 'hidden' | 'visible' } = {}) => (
  <I18nProvider language="es">
    <IconProvider folderPath="" scan={false}>
      <Activity mode={o.mode ?? 'visible'}>
        <div className="cal-hours__col" onPointerDown={o.onColumnPress}>
          <BlockLayer
            day={day}
            timed={list}
            places={layoutColumns(list)}
            columnWidth={{ read: () => 200, expected: () => o.expected }}
            settings={defaultSettings}
            actions={actions}
          />
        </div>
      </Activity>
    </IconProvider>
  </I18nProvider>
);

function draw(timed: OccurrenceItem[], actions: PageActions, onColumnPress = () => {}) {
  const layer = (list: OccurrenceItem[]) => layerOf(list, actions, { onColumnPress });
  const view = render(layer(timed));
  return { ...view, redraw: (list: OccurrenceItem[]) => view.rerender(layer(list)) };
}

const blocks = (c: HTMLElement) => [...c.querySelectorAll<HTMLButtonElement>('button.cal-block')];

describe('the block layer of a day column', () => {
  it('opens the pressed block’s occurrence, and a press on a block starts no sweep', () => {
    const edit = vi.fn();
    const columnPress = vi.fn();
    const list = [item('Dentista', 9, '#2e5bff'), item('Junta', 14, '#1f9e8f')];
    const { container } = draw(list, { edit } as unknown as PageActions, columnPress);
    const junta = blocks(container).find((b) => b.title === 'Junta')!;
    fireEvent.pointerDown(junta.querySelector('span')!);
    expect(columnPress).not.toHaveBeenCalled();
    fireEvent.click(junta.querySelector('span')!);
    expect(edit).toHaveBeenCalledWith(list[1].event, list[1].occurrence);
    // the view's menu finds the pressed block's occurrence, with the store's latest copy of its event
    const latest = { ...list[1].event, title: 'Junta movida' };
    expect(menuTargetOf(junta.querySelector('span'), [list[0].event, latest])).toEqual({
      kind: 'event',
      event: latest,
      start: list[1].occurrence.start,
      end: list[1].occurrence.end,
    });
    expect(menuTargetOf(junta, [list[0].event])).toBeNull();
    // its place in the layer's one grid cell is set on its holder, by margins; the block fills it
    expect([junta.parentElement!.style.marginTop, junta.parentElement!.style.height]).toEqual(['784px', '56px']);
    expect(junta.getAttribute('style')).toBeNull();
  });

  it('keeps the element and the focus of a block whose occurrence stays, in the list’s order', () => {
    const list = [item('Dentista', 9, '#2e5bff'), item('Junta', 14, '#1f9e8f')];
    const { container, redraw } = draw(list, {} as PageActions);
    const junta = blocks(container)[1];
    junta.focus();
    redraw([item('Desayuno', 8, '#2e5bff'), list[1], item('Cena', 20, '#b8862b')]);
    expect(blocks(container).map((b) => b.title)).toEqual(['Desayuno', 'Junta', 'Cena']);
    expect(blocks(container)[1]).toBe(junta);
    expect(document.activeElement).toBe(junta);
  });

  it('gives blocks of one tint one shared colour rule, with the tint as the rule’s value', () => {
    const { container } = draw([item('A', 9, '#2e5bff'), item('B', 11, '#2e5bff'), item('C', 13, 'red; background: url(x)')], {} as PageActions);
    const [a, b, c] = blocks(container).map((el) => el.className.split(' ').filter((x) => x.startsWith('cal-colour-')));
    expect(a).toEqual(b);
    expect(c).not.toEqual(a);
    expect(a[0]).toBeTruthy();
    expect(container.querySelector('.cal-block')!.parentElement!.getAttribute('style')).not.toContain('--chip');
    // the tint is a value, never style text: each rule sets one custom property and nothing else
    const rules = [...document.querySelectorAll<HTMLStyleElement>('style[data-calendar-colours]')].flatMap((el) => [...el.sheet!.cssRules] as CSSStyleRule[]);
    expect(rules.map((r) => r.style.getPropertyValue('--chip-tint'))).toContain('#2e5bff');
    for (const r of rules) expect([r.style.length, r.style[0].startsWith('--'), r.style.getPropertyValue('background')]).toEqual([1, true, '']);
  });

  it('a layer first rendered hidden makes its blocks then, and showing it puts them in place as a plain drawing would', () => {
    // four side by side: at 200 px each has 50 px and text; at the 40 px expected, none would
    const list = ['Uno', 'Dos', 'Tres', 'Cuatro'].map((id) => item(id, 9, '#2e5bff'));
    const layer = (expected: number | undefined, mode: 'hidden' | 'visible') => layerOf(list, {} as PageActions, { expected, mode });
    const plain = render(layer(undefined, 'visible'));
    const drawn = plain.container.querySelector('.cal-hours__col')!.innerHTML;
    expect(drawn).toContain('cal-block__title');
    plain.unmount();
    for (const expected of [200, 40]) {
      const view = render(layer(expected, 'hidden'));
      expect(view.container.querySelectorAll('button.cal-block')).toHaveLength(0);
      const made = vi.spyOn(document, 'createElement');
      act(() => void view.rerender(layer(expected, 'visible')));
      // made ahead for the right width, nothing is made on showing; for another, only the text
      const kinds = made.mock.calls.map(([tag]) => tag);
      made.mockRestore();
      expect(kinds.filter((tag) => tag === 'div' || tag === 'button')).toEqual([]);
      if (expected === 200) expect(kinds).toEqual([]);
      expect(view.container.querySelector('.cal-hours__col')!.innerHTML).toBe(drawn);
      view.unmount();
    }
  });
});
