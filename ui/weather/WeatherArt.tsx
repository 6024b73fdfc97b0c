import {
  Cloud,
  CloudDrizzle,
  CloudFog,
  CloudLightning,
  CloudMoon,
  CloudRain,
  CloudSnow,
  CloudSun,
  Cloudy,
  Moon,
  Sun,
  Wind,
  type LucideIcon,
} from 'lucide-react';

// The symbol pictures: one drawing per art name; a name without its own drawing is cloudy.
const ART: Record<string, LucideIcon> = {
  'clear-day': Sun,
  'clear-night': Moon,
  'mostly-clear-day': CloudSun,
  'mostly-clear-night': CloudMoon,
  'partly-cloudy-day': CloudSun,
  'partly-cloudy-night': CloudMoon,
  'partly-cloudy-day-drizzle': CloudDrizzle,
  'partly-cloudy-night-drizzle': CloudDrizzle,
  'partly-cloudy-day-rain': CloudRain,
  'partly-cloudy-night-rain': CloudRain,
  'partly-cloudy-day-snow': CloudSnow,
  'partly-cloudy-night-snow': CloudSnow,
  cloudy: Cloud,
  overcast: Cloudy,
  drizzle: CloudDrizzle,
  rain: CloudRain,
  sleet: CloudSnow,
  snow: CloudSnow,
  hail: CloudSnow,
  fog: CloudFog,
  'fog-day': CloudFog,
  'fog-night': CloudFog,
  thunderstorms: CloudLightning,
  'thunderstorms-rain': CloudLightning,
  'thunderstorms-sleet': CloudLightning,
  'thunderstorms-snow': CloudLightning,
  wind: Wind,
};

export function weatherArt(name: string): LucideIcon {
  return ART[name] ?? Cloud;
}

export function WeatherArt({ name, size = 16 }: { name: string; size?: number }) {
  const Icon = weatherArt(name);
  return <Icon size={size} data-weather-art={ART[name] ? name : 'cloudy'} aria-hidden="true" />;
}
