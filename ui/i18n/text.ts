// Small text helpers shared by the views and the store.
import type { Language } from './lookup';

/** Thousands separated every three digits: "." in Spanish, "," in English. */
export function formatCount(n: number, language: Language | string): string {
  const sign = n < 0 ? '-' : '';
  const digits = String(Math.trunc(Math.abs(n)));
  const separator = language === 'es' ? '.' : ',';
  return sign + digits.replace(/\B(?=(\d{3})+(?!\d))/g, separator);
}

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${Math.round(n / 1024)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}

export function relativeTime(iso: string, language: Language | string, now = Date.now()): string {
  const es = language === 'es';
  const minutes = Math.round((now - new Date(iso).getTime()) / 60000);
  if (minutes < 1) return es ? 'ahora' : 'now';
  if (minutes < 60) return es ? `hace ${minutes} min` : `${minutes} min ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return es ? `hace ${hours} h` : `${hours}h ago`;
  const days = Math.round(hours / 24);
  return es ? `hace ${days} d` : `${days}d ago`;
}

export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '?';
  if (words.length === 1) return Array.from(words[0]).slice(0, 2).join('').toUpperCase();
  const first = Array.from(words[0])[0];
  const last = Array.from(words[words.length - 1])[0];
  return `${first}${last}`.toUpperCase();
}

/** The first word of a name, whatever spaces surround or separate its words. */
export function firstWord(name: string): string {
  return name.trim().split(/\s+/)[0] ?? '';
}

const leadingPrefixes = /^(?:(?:re|fwd|fw|rv|r)\s*:\s*)+/i;

/** "Re: Hola" from "RE: Fwd: Hola"; when nothing remains, the trimmed subject is kept. */
export function prefixSubject(subject: string, prefix: string): string {
  const trimmed = subject.trim();
  const rest = trimmed.replace(leadingPrefixes, '').trim();
  return `${prefix}: ${rest || trimmed}`;
}
