import { describe, expect, it } from 'vitest';
import { dateName, type DateNameKind } from './dateNames';

describe('calendar date names', () => {
  const march = new Date(2026, 2, 18);
  const leapDay = new Date(2024, 1, 29);
  it.each<[DateNameKind, string, string]>([
    ['longDay', 'miércoles, 18 de marzo', 'Thursday, February 29'],
    ['shortDay', 'mié 18', '29 Thu'],
    ['weekday', 'mié', 'Thu'],
    ['fullDay', 'miércoles, 18 de marzo de 2026', 'Thursday, February 29, 2024'],
    ['monthYear', 'marzo de 2026', 'February 2024'],
    ['month', 'marzo', 'February'],
  ])('%s reads "%s" and "%s", the same again from the kept formatter', (kind, spanish, english) => {
    for (let round = 0; round < 2; round++) {
      expect(dateName(march, 'es', kind)).toBe(spanish);
      expect(dateName(leapDay, 'en', kind)).toBe(english);
    }
  });
  it('keeps languages apart', () => {
    expect([dateName(march, 'es', 'month'), dateName(march, 'en', 'month')]).toEqual(['marzo', 'March']);
  });
});
