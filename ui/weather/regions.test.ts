import { describe, expect, it } from 'vitest';
import { holidayCountries } from '../model/holidayCountries';
import { weatherCountries, weatherRegions } from './regions';

// Great-circle distance in kilometres.
function km(a: { lat: number; lon: number }, b: { lat: number; lon: number }): number {
  const rad = Math.PI / 180;
  const h = Math.sin(((b.lat - a.lat) * rad) / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(((b.lon - a.lon) * rad) / 2) ** 2;
  return 2 * 6371 * Math.asin(Math.sqrt(h));
}

describe('the region table', () => {
  // Capitals from independent sources, each the seat of the region named.
  it.each([
    ['AR', 'Buenos Aires City', -34.6037, -58.3816],
    ['ES', 'Madrid', 40.4168, -3.7038],
    ['UY', 'Montevideo', -34.9058, -56.1913],
    ['CR', 'San José', 9.9325, -84.0796],
  ])('%s %s lies within a few kilometres of its capital', (code, name, lat, lon) => {
    const region = weatherRegions(code).find((r) => r.name === name);
    expect(region).toBeDefined();
    expect(km(region!, { lat, lon })).toBeLessThan(5);
  });

  it('every region has a name in both languages, four decimals at most and coordinates on the globe', () => {
    for (const code of weatherCountries()) {
      expect(holidayCountries.some((c) => c.code === code)).toBe(true);
      for (const r of weatherRegions(code)) {
        expect(r.name.trim() && r.es.trim()).toBeTruthy();
        expect(Math.abs(r.lat) <= 90 && Math.abs(r.lon) <= 180).toBe(true);
        expect(Math.round(r.lat * 1e4) / 1e4).toBe(r.lat);
      }
    }
  });
});
