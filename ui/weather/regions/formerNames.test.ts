import { describe, expect, it } from 'vitest';
import { resolveWeatherPlace } from '../place';
import { weatherRegions } from '../regions';
import { formerRegionNames } from './formerNames';

function km(a: { lat: number; lon: number }, b: { lat: number; lon: number }): number {
  const rad = Math.PI / 180;
  const h = Math.sin(((b.lat - a.lat) * rad) / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(((b.lon - a.lon) * rad) / 2) ** 2;
  return 2 * 6371 * Math.asin(Math.sqrt(h));
}

describe('region names stored by an older table', () => {
  it('each names a region that exists, and is no longer a region itself', () => {
    for (const [code, names] of Object.entries(formerRegionNames)) {
      const current = new Set(weatherRegions(code).map((r) => r.name));
      for (const [old, now] of Object.entries(names)) {
        expect(current.has(now), `${code} ${old} → ${now}`).toBe(true);
        expect(current.has(old), `${code} ${old}`).toBe(false);
      }
    }
  });

  // Spain's communities resolve to their capital's province, in both languages.
  it.each([
    ['Andalusia', 'Sevilla', 'Seville'],
    ['Catalonia', 'Barcelona', 'Barcelona'],
    ['Galicia', 'La Coruña', 'A Coruña'],
    ['Basque Country', 'Álava', 'Álava'],
    ['Castile and León', 'Valladolid', 'Valladolid'],
    ['Valencian Community', 'Valencia', 'Valencia'],
    ['Navarre', 'Navarra', 'Navarre'],
    ['Madrid', 'Madrid', 'Madrid'],
  ])('ES %s reads as %s', (stored, es, en) => {
    expect(resolveWeatherPlace('ES', stored, 'es')?.label).toBe(es);
    expect(resolveWeatherPlace('es', stored, 'en')?.label).toBe(en);
  });

  // Where the old table had a city's point, the new region keeps the forecast close to it.
  it.each([
    ['GR', 'Attica', 37.9838, 23.7275],
    ['GR', 'Central Greece', 38.4636, 23.5994],
    ['GR', 'South Aegean', 37.4445, 24.9425],
    ['GR', 'Western Greece', 38.2466, 21.7346],
    ['DK', 'Capital Region', 55.6761, 12.5683],
    ['DK', 'Central Jutland', 56.1629, 10.2039],
    ['DK', 'Zealand', 55.4404, 11.7893],
    ['DK', 'Southern Denmark', 55.4038, 10.4024],
    ['CL', 'Santiago Metropolitan', -33.4489, -70.6693],
    ['CL', 'Ñuble', -36.6063, -72.1034],
    ['CL', 'Los Lagos', -41.4689, -72.9411],
    ['CL', 'Araucanía', -38.7359, -72.5904],
  ])('%s %s stays within 30 km of where it was', (code, stored, lat, lon) => {
    const place = resolveWeatherPlace(code, stored, 'es');
    expect(place?.label).not.toBe('Todo el país');
    expect(km(place!, { lat, lon })).toBeLessThan(30);
  });

  it('a name no table ever had still means the whole country', () => {
    expect(resolveWeatherPlace('ES', 'Atlantis', 'es')?.label).toBe('Todo el país');
  });
});
