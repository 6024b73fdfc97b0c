// Preview pictures drawn from a key's hash, so the same key always draws the same picture.
import { fnv1a32 } from '../shared/fnv';

export function svgDataUrl(svg: string): string {
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg.replace(/\s{2,}/g, ' '))}`;
}

const hsl = (h: number, s: number, l: number) => `hsl(${Math.round(h) % 360} ${s}% ${l}%)`;

function landscape(key: string, width: number, height: number, extra = ''): string {
  const hash = fnv1a32(key);
  const sky = hash % 360;
  const horizon = (sky + 45 + ((hash >>> 9) % 60)) % 360;
  const hill = (sky + 180) % 360;
  const sunX = Math.round(width * (0.2 + ((hash >>> 3) % 60) / 100));
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
    <defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="${hsl(sky, 60, 70)}"/><stop offset="1" stop-color="${hsl(horizon, 70, 85)}"/>
    </linearGradient></defs>
    <rect width="${width}" height="${height}" fill="url(#s)"/>
    <circle cx="${sunX}" cy="${Math.round(height * 0.3)}" r="26" fill="${hsl(45, 95, 70)}"/>
    <path d="M0 ${height * 0.7} Q ${width * 0.3} ${height * 0.45} ${width * 0.6} ${height * 0.72} T ${width} ${height * 0.66} V ${height} H 0 Z" fill="${hsl(hill, 35, 30)}"/>
    <path d="M0 ${height * 0.85} Q ${width * 0.5} ${height * 0.65} ${width} ${height * 0.88} V ${height} H 0 Z" fill="${hsl(hill + 20, 40, 20)}"/>
    ${extra}</svg>`;
}

export function pictureArt(key: string, width = 400, height = 260): string {
  return svgDataUrl(landscape(key, width, height));
}

export function videoArt(key: string, width = 400, height = 240): string {
  const cx = width / 2;
  const cy = height / 2;
  const play = `<circle cx="${cx}" cy="${cy}" r="30" fill="rgba(0,0,0,0.65)"/>
    <path d="M${cx - 9} ${cy - 14} L${cx + 15} ${cy} L${cx - 9} ${cy + 14} Z" fill="#fff"/>`;
  return svgDataUrl(landscape(key, width, height, play));
}

export function documentArt(key: string, width = 200, height = 260): string {
  const hash = fnv1a32(key);
  const lines = 9 + (hash % 6);
  let body = '';
  for (let i = 0; i < lines; i++) {
    const length = 0.45 + (((hash >>> (i % 24)) & 0x3f) / 0x3f) * 0.45;
    body += `<rect x="18" y="${84 + i * 14}" width="${Math.round((width - 36) * length)}" height="6" rx="3" fill="#c9ccd4"/>`;
  }
  return svgDataUrl(`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
    <rect width="${width}" height="${height}" fill="#ffffff"/>
    <rect x="0" y="0" width="${width}" height="40" fill="#e4e6eb"/>
    <rect x="18" y="56" width="${Math.round(width * 0.6)}" height="10" rx="3" fill="#2b2f38"/>
    ${body}</svg>`);
}

export function audioArt(key: string, width = 240, height = 240): string {
  const hash = fnv1a32(key);
  const hue = hash % 360;
  let bars = '';
  const step = (width - 40) / 26;
  for (let i = 0; i < 26; i++) {
    const h = 16 + (fnv1a32(`${key}#${i}`) % Math.round(height * 0.5));
    bars += `<rect x="${Math.round(20 + i * step)}" y="${Math.round((height - h) / 2)}" width="${Math.max(2, Math.round(step - 3))}" height="${h}" rx="2" fill="${hsl(hue, 70, 75)}"/>`;
  }
  return svgDataUrl(`<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
    <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="${hsl(hue, 40, 18)}"/><stop offset="1" stop-color="${hsl(hue + 40, 45, 8)}"/>
    </linearGradient></defs>
    <rect width="${width}" height="${height}" rx="16" fill="url(#g)"/>${bars}</svg>`);
}
