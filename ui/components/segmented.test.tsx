// @vitest-environment jsdom
import { cleanup, fireEvent, render } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Segmented } from './controls';

const choices = [
  { value: 'day', label: 'Día' },
  { value: 'week', label: 'Semana' },
  { value: 'month', label: 'Mes' },
] as const;

function show(value: string, onChange = vi.fn()) {
  const view = render(createElement(Segmented<string>, { value, choices, onChange, label: 'Escala' }));
  // not getByRole: it reads computed styles, which the layout check below counts
  const row = view.container.querySelector<HTMLElement>('[role="tablist"]')!;
  return { ...view, row, onChange, tab: (v: string) => row.querySelector<HTMLElement>(`[data-value="${v}"]`)! };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('Segmented', () => {
  it.each([
    ['day', '0'],
    ['week', '1'],
    ['month', '2'],
  ])('places the pill on %s by index, one of three', (value, index) => {
    const { row, tab } = show(value);
    expect(row.style.getPropertyValue('--seg-index')).toBe(index);
    expect(row.style.getPropertyValue('--seg-count')).toBe('3');
    expect(row.querySelectorAll('.pel-seg__pill')).toHaveLength(1);
    expect(tab(value).getAttribute('aria-selected')).toBe('true');
    expect(tab(value).tabIndex).toBe(0);
    expect(row.querySelectorAll('[tabindex="-1"]')).toHaveLength(2);
  });

  it('shows no pill when no choice holds the value', () => {
    const { row } = show('year');
    expect(row.querySelector('.pel-seg__pill')).toBeNull();
  });

  it('reads no layout when shown or when the choice changes', () => {
    const reads = [
      vi.spyOn(HTMLElement.prototype, 'offsetLeft', 'get'),
      vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get'),
      vi.spyOn(Element.prototype, 'getBoundingClientRect'),
      vi.spyOn(window, 'getComputedStyle'),
    ];
    const { rerender, onChange } = show('day');
    rerender(createElement(Segmented<string>, { value: 'month', choices, onChange, label: 'Escala' }));
    for (const read of reads) expect(read).not.toHaveBeenCalled();
  });

  it.each([
    ['week', 'ArrowLeft', 'day'],
    ['week', 'ArrowRight', 'month'],
    ['day', 'ArrowLeft', 'month'],
    ['month', 'ArrowRight', 'day'],
    ['week', 'Home', 'day'],
    ['week', 'End', 'month'],
  ])('from %s, %s chooses %s and focuses it', (from, key, to) => {
    const { tab, onChange } = show(from);
    fireEvent.keyDown(tab(from), { key });
    expect(onChange).toHaveBeenCalledExactlyOnceWith(to);
    expect(document.activeElement).toBe(tab(to));
  });

  it('chooses on click and leaves other keys alone', () => {
    const { tab, onChange } = show('day');
    fireEvent.keyDown(tab('day'), { key: 'a' });
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(tab('month'));
    expect(onChange).toHaveBeenCalledExactlyOnceWith('month');
  });
});
