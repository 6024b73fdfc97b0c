import { describe, expect, it } from 'vitest';
import { holidayCountries } from '../model/holidayCountries';
import { weatherCountries, weatherRegionTable, weatherRegions } from './regions';

// Great-circle distance in kilometres.
function km(a: { lat: number; lon: number }, b: { lat: number; lon: number }): number {
  const rad = Math.PI / 180;
  const h = Math.sin(((b.lat - a.lat) * rad) / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(((b.lon - a.lon) * rad) / 2) ** 2;
  return 2 * 6371 * Math.asin(Math.sqrt(h));
}

type Box = [number, number, number, number];

// Rough boxes [south, north, west, east], wide enough for each country's islands in the table.
const boxes: Record<string, Box> = {
  AR: [-55.1, -21.7, -73.6, -53.6],
  BO: [-22.9, -9.6, -69.7, -57.4],
  BR: [-33.8, 5.3, -74, -34.7],
  CA: [41.6, 83.2, -141.1, -52.6],
  CL: [-56, -17.4, -75.7, -66.4],
  CO: [-4.3, 13.4, -81.8, -66.8],
  CR: [8, 11.3, -86, -82.5],
  CU: [19.8, 23.3, -85, -74.1],
  DO: [17.5, 20, -72.1, -68.3],
  EC: [-5.1, 1.5, -92, -75.1],
  SV: [13.1, 14.5, -90.2, -87.6],
  GT: [13.7, 17.9, -92.3, -88.2],
  HN: [12.9, 17.5, -89.4, -83.1],
  MX: [14.5, 32.8, -118.5, -86.7],
  NI: [10.7, 15.1, -87.7, -82.7],
  PA: [7.2, 9.7, -83.1, -77.1],
  PY: [-27.7, -19.2, -62.7, -54.2],
  PE: [-18.4, -0.0, -81.4, -68.6],
  PR: [17.8, 18.6, -67.3, -65.2],
  UY: [-35, -30, -58.5, -53.1],
  VE: [0.6, 12.3, -73.4, -59.8],
  US: [18.9, 71.4, -179.2, -66.9],
  DE: [47.2, 55.1, 5.8, 15.1],
  AT: [46.3, 49.1, 9.5, 17.2],
  BE: [49.5, 51.6, 2.5, 6.5],
  CH: [45.8, 47.9, 5.9, 10.5],
  ES: [27.6, 43.8, -18.2, 4.4],
  FR: [41.3, 51.1, -5.2, 9.6],
  IT: [35.5, 47.1, 6.6, 18.6],
  NL: [50.7, 53.6, 3.3, 7.3],
  PT: [32.6, 42.2, -31.3, -6.1],
  GB: [49.9, 60.9, -8.7, 1.8],
  IE: [51.4, 55.4, -10.5, -5.9],
  DK: [54.5, 57.8, 8, 15.2],
  FI: [59.8, 70.1, 19.4, 31.6],
  NO: [57.9, 71.2, 4.6, 31.1],
  SE: [55.3, 69.1, 11, 24.2],
  PL: [49, 54.9, 14.1, 24.2],
  CZ: [48.5, 51.1, 12.1, 18.9],
  RO: [43.6, 48.3, 20.2, 29.7],
  GR: [34.8, 41.8, 19.3, 29.7],
  TR: [35.8, 42.1, 25.6, 44.8],
  UA: [44.3, 52.4, 22.1, 40.3],
  RU: [41.1, 81.9, 19.6, 180],
  AU: [-43.7, -10.6, 113.1, 153.7],
  NZ: [-47.3, -34.3, 166.4, 178.6],
  JP: [24, 45.6, 122.9, 145.9],
  CN: [18.1, 53.6, 73.5, 134.8],
  KR: [33.1, 38.7, 124.6, 131],
  IN: [6.7, 35.7, 68.1, 97.4],
  IL: [29.4, 33.4, 34.2, 35.9],
  ZA: [-34.9, -22.1, 16.4, 32.9],
  EG: [22, 31.7, 24.6, 36.9],
  MA: [21.3, 35.9, -17.1, -1],
  NG: [4.2, 13.9, 2.6, 14.7],
  KE: [-4.8, 5.1, 33.9, 41.9],
};

// Parts far from the mainland, each in a box of its own.
const outlying: Record<string, Box[]> = {
  CL: [[-27.3, -27, -109.5, -109.2]],
  FR: [
    [15.8, 16.6, -61.9, -61], // Guadeloupe
    [14.3, 14.9, -61.3, -60.8], // Martinique
    [2.1, 5.8, -54.6, -51.6], // French Guiana
    [-21.4, -20.8, 55.2, 55.9], // Réunion
    [-13.1, -12.6, 45, 45.3], // Mayotte
  ],
};

// Regions per country: provinces, states or the comparable division of each; Puerto Rico is one region.
const regionCounts: Record<string, number> = {
  AR: 24,
  BO: 9,
  BR: 27,
  CA: 13,
  CL: 56,
  CO: 33,
  CR: 7,
  CU: 16,
  DO: 32,
  EC: 24,
  SV: 14,
  GT: 22,
  HN: 18,
  MX: 32,
  NI: 17,
  PA: 13,
  PY: 18,
  PE: 25,
  PR: 1,
  UY: 19,
  VE: 24,
  US: 51,
  DE: 16,
  AT: 9,
  BE: 11,
  CH: 26,
  ES: 52,
  FR: 101,
  IT: 107,
  NL: 12,
  PT: 20,
  GB: 109,
  IE: 26,
  DK: 11,
  FI: 19,
  NO: 15,
  SE: 21,
  PL: 16,
  CZ: 14,
  RO: 42,
  GR: 75,
  TR: 81,
  UA: 27,
  RU: 83,
  AU: 8,
  NZ: 16,
  JP: 47,
  CN: 33,
  KR: 17,
  IN: 36,
  IL: 6,
  ZA: 9,
  EG: 27,
  MA: 12,
  NG: 37,
  KE: 47,
};

const inside = ([south, north, west, east]: Box, r: { lat: number; lon: number }) => r.lat >= south && r.lat <= north && r.lon >= west && r.lon <= east;

describe('the region table', () => {
  it('covers exactly the 56 countries of the holiday list, each with regions whose names are unique', () => {
    expect(weatherCountries()).toEqual(holidayCountries.map((c) => c.code).sort());
    expect(weatherCountries()).toEqual(Object.keys(boxes).sort());
    for (const code of weatherCountries()) {
      const regions = weatherRegions(code);
      expect(regions.length, code).toBeGreaterThan(0);
      expect(new Set(regions.map((r) => r.name)).size, code).toBe(regions.length);
      expect(new Set(regions.map((r) => r.es)).size, code).toBe(regions.length);
    }
  });

  it('holds the countries in the order of the holiday list, 1,683 regions in all, split as the table above says', () => {
    expect(Object.keys(weatherRegionTable)).toEqual(holidayCountries.map((c) => c.code));
    const counts = Object.fromEntries(weatherCountries().map((code) => [code, weatherRegions(code).length]));
    expect(counts).toEqual(regionCounts);
    expect(Object.values(weatherRegionTable).reduce((sum, list) => sum + list.length, 0)).toBe(1683);
  });

  it.each(Object.entries(boxes))('%s: every region lies inside the country', (code, box) => {
    const outside = weatherRegions(code).filter((r) => !inside(box, r) && !(outlying[code] ?? []).some((b) => inside(b, r)));
    expect(outside.map((r) => r.name)).toEqual([]);
  });

  it.each(Object.entries(outlying))('%s: each outlying box holds a region', (code, list) => {
    for (const box of list) expect(weatherRegions(code).some((r) => inside(box, r))).toBe(true);
  });

  // Capital cities from independent sources, each within a few kilometres of its region's point (a
  // territory larger than its city a little more); the last ones by a landmark of the city's centre.
  it.each([
    ['AR', 'Buenos Aires City', -34.6037, -58.3816, 5],
    ['ES', 'Madrid', 40.4168, -3.7038, 5],
    ['UY', 'Montevideo', -34.9058, -56.1913, 5],
    ['CR', 'San José', 9.9325, -84.0796, 5],
    ['BR', 'Federal District', -15.7801, -47.9292, 8],
    ['MX', 'Mexico City', 19.4326, -99.1332, 8],
    ['CO', 'Bogotá', 4.711, -74.0721, 8],
    ['US', 'District of Columbia', 38.8951, -77.0364, 8],
    ['DE', 'Berlin', 52.52, 13.405, 8],
    ['AT', 'Vienna', 48.2085, 16.3721, 8],
    ['BE', 'Brussels', 50.8467, 4.3525, 8],
    ['PT', 'Lisbon', 38.7167, -9.1333, 8],
    ['GB', 'Greater London', 51.5072, -0.1276, 8],
    ['IE', 'Dublin', 53.3331, -6.2489, 8],
    ['RO', 'Bucharest', 44.4325, 26.1039, 8],
    ['CZ', 'Prague', 50.088, 14.4208, 8],
    ['UA', 'Kyiv City', 50.4547, 30.5238, 8],
    ['FR', 'Paris', 48.8534, 2.3488, 8],
    ['IT', 'Rome', 41.8919, 12.5113, 8],
    ['TR', 'Ankara', 39.9199, 32.8543, 8],
    ['RU', 'Moscow', 55.7522, 37.6156, 8],
    ['JP', 'Tokyo', 35.6762, 139.6503, 8],
    ['AU', 'Australian Capital Territory', -35.2931, 149.1269, 8],
    ['KR', 'Seoul', 37.5326, 127.0246, 8],
    ['CN', 'Beijing', 39.9075, 116.3972, 8],
    ['IN', 'Delhi', 28.6519, 77.2315, 8],
    ['EG', 'Cairo', 30.0626, 31.2497, 8],
    ['NG', 'Federal Capital Territory', 9.0579, 7.4951, 12],
    ['KE', 'Nairobi', -1.2864, 36.8172, 8],
    ['PY', 'Asunción', -25.2867, -57.647, 10],
    ['VE', 'Capital District', 10.488, -66.8792, 8],
    ['DO', 'National District', 18.4719, -69.8923, 8],
    ['GR', 'Central Athens', 37.9755, 23.7348, 5],
    ['GR', 'Thessaloniki', 40.6403, 22.9353, 5],
    ['GR', 'Achaea', 38.2444, 21.7344, 5],
    ['GR', 'Heraklion', 35.3387, 25.1442, 5],
    ['DK', 'City of Copenhagen', 55.6759, 12.5655, 5],
    ['DK', 'North Jutland', 57.048, 9.9187, 5],
    ['DK', 'Funen', 55.3959, 10.3883, 5],
    ['CL', 'Santiago', -33.4372, -70.6506, 5],
    ['CL', 'Iquique', -20.2307, -70.1357, 5],
    ['CL', 'Magallanes', -53.1548, -70.9113, 5],
    ['CL', 'Easter Island', -27.1407, -109.4285, 5],
    ['FR', 'Martinique', 14.6037, -61.0594, 5],
    ['FR', 'Réunion', -20.8789, 55.4481, 5],
    ['FR', 'French Guiana', 4.9372, -52.326, 5],
    ['PE', 'Lima', -12.0455, -77.03, 5],
    ['NO', 'Oslo', 59.9115, 10.7335, 5],
    ['CU', 'Havana', 23.1353, -82.3597, 5],
    ['SE', 'Stockholm', 59.3251, 18.0711, 5],
    ['FI', 'Uusimaa', 60.1695, 24.9525, 5],
    ['CH', 'Bern', 46.9466, 7.444, 5],
    ['PL', 'Masovian', 52.2497, 21.0122, 5],
    ['NZ', 'Wellington', -41.2784, 174.7767, 5],
    ['IL', 'Jerusalem', 31.7767, 35.2345, 5],
  ])('%s %s lies near its capital', (code, name, lat, lon, within) => {
    const region = weatherRegions(code).find((r) => r.name === name);
    expect(region).toBeDefined();
    expect(km(region!, { lat, lon })).toBeLessThan(within);
  });

  it('every region has a name in both languages, four decimals at most and coordinates on the globe', () => {
    for (const code of weatherCountries()) {
      for (const r of weatherRegions(code)) {
        expect(r.name.trim() && r.es.trim()).toBeTruthy();
        expect(Math.abs(r.lat) <= 90 && Math.abs(r.lon) <= 180).toBe(true);
        expect(Math.round(r.lat * 1e4) / 1e4).toBe(r.lat);
        expect(Math.round(r.lon * 1e4) / 1e4).toBe(r.lon);
      }
    }
  });
});
