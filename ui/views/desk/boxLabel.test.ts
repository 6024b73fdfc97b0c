import { describe, expect, it } from 'vitest';
import { translate } from '../../i18n';
import { boxLabel } from './DeskBoxes';

describe('boxLabel', () => {
  const es = (key: string, vars?: Record<string, string | number>) => translate('es', key, vars);
  it.each([
    [0, 0, 0, 'Viajes. La caja está vacía'],
    [4, 2, 0, 'Viajes. 4 En la caja · 2 sin leer'],
    [4, 0, 1, 'Viajes. 4 En la caja · 1 novedad'],
    [4, 1, 3, 'Viajes. 4 En la caja · 1 sin leer · 3 novedades'],
  ])('counts %i messages, %i unread, %i news once each', (total, unread, news, text) => {
    expect(boxLabel('Viajes', total, unread, news, es)).toBe(text);
  });
});
