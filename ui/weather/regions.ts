// The places the forecast can be asked for: one central point per first-level division, English and Spanish names.
// The English name is the stored key, so a region keeps its name once shipped.
import { africa } from './regions/africa';
import { americas } from './regions/americas';
import { asiaPacific } from './regions/asiaPacific';
import { easternEurope } from './regions/easternEurope';
import { france } from './regions/france';
import { italy } from './regions/italy';
import { northernEurope } from './regions/northernEurope';
import type { RegionTable } from './regions/region';
import { russia } from './regions/russia';
import { southernEurope } from './regions/southernEurope';
import { turkiye } from './regions/turkiye';
import { unitedKingdom } from './regions/unitedKingdom';
import { unitedStates } from './regions/unitedStates';
import { westernEurope } from './regions/westernEurope';

export type { WeatherRegion } from './regions/region';
import type { WeatherRegion } from './regions/region';

export const weatherRegionTable: RegionTable = {
  ...americas,
  ...unitedStates,
  ...westernEurope,
  ...southernEurope,
  ...france,
  ...italy,
  ...unitedKingdom,
  ...northernEurope,
  ...easternEurope,
  ...turkiye,
  ...russia,
  ...asiaPacific,
  ...africa,
};

export function weatherCountries(): string[] {
  return Object.keys(weatherRegionTable).sort();
}

export function weatherRegions(code: string): readonly WeatherRegion[] {
  return weatherRegionTable[code.trim().toUpperCase()] ?? [];
}
