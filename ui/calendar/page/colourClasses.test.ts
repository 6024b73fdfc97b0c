// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { chipColours } from './colourClasses';

/** The value the page's colour rules give `property` for an element of `classes`. */
function ruleValue(classes: string, property: string): string {
  const sheet = document.querySelector<HTMLStyleElement>('style[data-calendar-colours]')!.sheet!;
  const names = new Set(classes.split(' ').map((c) => `.${c}`));
  for (const rule of Array.from(sheet.cssRules) as CSSStyleRule[]) {
    const value = names.has(rule.selectorText) && rule.style.getPropertyValue(property);
    if (value) return value.trim();
  }
  return '';
}

describe('the colour classes of chips and blocks', () => {
  it('give each pair of bar and tint its classes, the same each time, and make them again once their sheet is gone', () => {
    const plain = chipColours('#d33', undefined);
    const tinted = chipColours('#d33', '#1f9e8f');
    expect(chipColours('#d33', undefined)).toBe(plain);
    expect(chipColours('#d33', '#1f9e8f')).toBe(tinted);
    expect(chipColours('#36c', '#1f9e8f')).not.toBe(tinted);
    expect([ruleValue(plain, '--chip-bar'), ruleValue(plain, '--chip-tint')]).toEqual(['#d33', '']);
    expect([ruleValue(tinted, '--chip-bar'), ruleValue(tinted, '--chip-tint')]).toEqual(['#d33', '#1f9e8f']);
    document.querySelector('style[data-calendar-colours]')!.remove();
    const again = chipColours('#d33', '#1f9e8f');
    expect([ruleValue(again, '--chip-bar'), ruleValue(again, '--chip-tint')]).toEqual(['#d33', '#1f9e8f']);
  });
});
