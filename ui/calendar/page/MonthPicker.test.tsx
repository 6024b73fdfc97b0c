// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { MonthPicker } from './MonthPicker';

function draw(language: string, anchor: Date) {
  const onPick = vi.fn();
  render(
    <I18nProvider language={language}>
      <MonthPicker anchor={anchor} onPick={onPick} />
    </I18nProvider>,
  );
  return { onPick, trigger: document.querySelector<HTMLElement>('[data-calendar-month-picker]')! };
}

const months = () => [...document.querySelectorAll<HTMLElement>('.cal-monthpicker__months button')];

describe('MonthPicker', () => {
  it.each([
    ['es', 'diciembre de 2026', 'enero', 'diciembre'],
    ['en', 'December 2026', 'January', 'December'],
  ])('names the month in %s from the page formatters', (language, title, first, last) => {
    const { trigger } = draw(language, new Date(2026, 11, 15));
    expect(trigger.textContent).toBe(title);
    fireEvent.click(trigger);
    const names = months().map((b) => b.textContent);
    expect(names).toHaveLength(12);
    expect([names[0], names[11]]).toEqual([first, last]);
  });

  it('marks the shown month, and only in the shown year', () => {
    const { trigger } = draw('es', new Date(2026, 4, 31));
    fireEvent.click(trigger);
    expect(
      months()
        .filter((b) => b.getAttribute('aria-pressed') === 'true')
        .map((b) => b.dataset.month),
    ).toEqual(['5']);
    fireEvent.click(screen.getByRole('button', { name: '2027' }));
    expect(months().some((b) => b.getAttribute('aria-pressed') === 'true')).toBe(false);
  });

  it.each([
    [[], 2, new Date(2026, 2, 1)],
    [['2025'], 10, new Date(2025, 10, 1)],
    [['2027', '2028'], 0, new Date(2028, 0, 1)],
  ])('after the year arrows %j, month %i picks %s and closes', (arrows, month, picked) => {
    const { trigger, onPick } = draw('es', new Date(2026, 6, 9));
    fireEvent.click(trigger);
    for (const year of arrows) fireEvent.click(screen.getByRole('button', { name: year }));
    fireEvent.click(months()[month]);
    expect(onPick).toHaveBeenCalledTimes(1);
    expect(onPick.mock.calls[0][0]).toEqual(picked);
    expect(months()).toHaveLength(0);
  });

  it('picking the shown month moves nothing', () => {
    const { trigger, onPick } = draw('es', new Date(2026, 6, 9));
    fireEvent.click(trigger);
    fireEvent.click(months()[6]);
    expect(onPick).not.toHaveBeenCalled();
    expect(months()).toHaveLength(0);
  });

  it('opens again on the shown year after a year was browsed and left', () => {
    const { trigger } = draw('es', new Date(2026, 6, 9));
    fireEvent.click(trigger);
    fireEvent.click(screen.getByRole('button', { name: '2025' }));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(months()).toHaveLength(0);
    fireEvent.click(trigger);
    expect(document.querySelector('.cal-monthpicker__year strong')?.textContent).toBe('2026');
  });
});
