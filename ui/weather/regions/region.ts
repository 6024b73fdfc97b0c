export interface WeatherRegion {
  name: string;
  es: string;
  lat: number;
  lon: number;
}

export type RegionTable = Readonly<Record<string, readonly WeatherRegion[]>>;

export const r = (name: string, es: string, lat: number, lon: number): WeatherRegion => ({ name, es, lat, lon });

// Most regions carry the same name in both languages.
export const s = (name: string, lat: number, lon: number): WeatherRegion => r(name, name, lat, lon);
