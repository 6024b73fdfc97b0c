// Version texts, download sizes and the classes of the updater's failure texts.

/** "v1.2.3-beta+5" → [1, 2, 3]; null when any piece is not plain digits. */
export function parseVersion(text: string): number[] | null {
  let core = text.trim();
  if (core.startsWith('v') || core.startsWith('V')) core = core.slice(1);
  const cut = core.search(/[-+]/);
  if (cut >= 0) core = core.slice(0, cut);
  if (!core) return null;
  const pieces = core.split('.');
  if (!pieces.every((p) => /^[0-9]+$/.test(p))) return null;
  return pieces.map(Number);
}

export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  const x = parseVersion(a);
  const y = parseVersion(b);
  if (!x && !y) return 0;
  if (!x) return -1;
  if (!y) return 1;
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d > 0 ? 1 : -1;
  }
  return 0;
}

export function isNewerVersion(a: string, b: string): boolean {
  return compareVersions(a, b) > 0;
}

const units = ['B', 'KB', 'MB', 'GB'] as const;

export function formatDownloadSize(n: number): string {
  if (!Number.isFinite(n) || n <= 0) return '0 B';
  let value = n;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const shown = value >= 10 || unit === 0 ? String(Math.round(value)) : String(Math.round(value * 10) / 10);
  return `${shown} ${units[unit]}`;
}

export function progressPercent(done: number, total: number | null): number | null {
  if (total === null || !(total > 0)) return null;
  return Math.max(0, Math.min(100, Math.round((done / total) * 100)));
}

export type UpdateErrorClass = 'signature' | 'offline' | 'endpoint' | 'permission' | 'unknown';

const has = (text: string, words: readonly string[]) => words.some((w) => text.includes(w));

export function updateErrorClass(error: string): UpdateErrorClass {
  const text = error.toLowerCase();
  if (has(text, ['signature', 'verify', 'minisign', 'public key'])) return 'signature';
  if (has(text, ['timeout', 'connect', 'network', 'dns', 'offline', 'request']) || /time(d)? ?out/.test(text)) return 'offline';
  if (has(text, ['404', 'not found', 'no content', 'manifest', 'json', 'deserialize'])) return 'endpoint';
  if (has(text, ['denied', 'permission', 'forbidden', '403', 'os error 5'])) return 'permission';
  return 'unknown';
}

export const updateErrorKey = (error: string) => `updates.error.${updateErrorClass(error)}`;
