// The stored form of the PIN: a salted PBKDF2-SHA256 hash, never the PIN itself.
export interface LockRecord {
  version: 1;
  algorithm: 'PBKDF2-SHA256';
  iterations: number;
  salt: string;
  hash: string;
}

export const lockIterations = 120000;

export function isValidPin(pin: string): boolean {
  return /^[0-9]{4,8}$/.test(pin);
}

function toBase64(bytes: Uint8Array): string {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

/** PBKDF2-HMAC-SHA256, 256 bits. The salt is the UTF-8 of the salt's base64 text, not the bytes it encodes: stored records depend on it. */
export async function derivePinHash(pin: string, salt: string, iterations = lockIterations): Promise<string> {
  const encoder = new TextEncoder();
  const key = await crypto.subtle.importKey('raw', encoder.encode(pin), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: encoder.encode(salt), iterations }, key, 256);
  return toBase64(new Uint8Array(bits));
}

export async function newLockRecord(pin: string): Promise<LockRecord> {
  const salt = toBase64(crypto.getRandomValues(new Uint8Array(16)));
  const hash = await derivePinHash(pin, salt, lockIterations);
  return { version: 1, algorithm: 'PBKDF2-SHA256', iterations: lockIterations, salt, hash };
}

/** Compares every code unit whatever the first difference, so the time does not tell where it lies. */
export function sameText(a: string, b: string): boolean {
  if (a.length !== b.length) return false;
  let diff = 0;
  for (let i = 0; i < a.length; i++) diff |= a.charCodeAt(i) ^ b.charCodeAt(i);
  return diff === 0;
}

export async function checkPin(record: LockRecord, pin: string): Promise<boolean> {
  const hash = await derivePinHash(pin, record.salt, record.iterations);
  return sameText(hash, record.hash);
}

/** The exact text the vaults keep: keys in this order, no white space. */
export function lockRecordText(record: LockRecord): string {
  const { version, algorithm, iterations, salt, hash } = record;
  return JSON.stringify({ version, algorithm, iterations, salt, hash });
}

/** A stored text as a record; anything unreadable counts as no record. */
export function parseLockRecord(text: string | null | undefined): LockRecord | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  const r = value as Partial<LockRecord>;
  if (typeof r.salt !== 'string' || typeof r.hash !== 'string') return null;
  const iterations = typeof r.iterations === 'number' && Number.isInteger(r.iterations) && r.iterations > 0 ? r.iterations : lockIterations;
  return { version: 1, algorithm: 'PBKDF2-SHA256', iterations, salt: r.salt, hash: r.hash };
}
