// The PGP key commands as the page calls them, and the pure list steps of the keys section.
import { invokeOk, invokeOrNull, invokeStrict } from '../bridge/bridge';

export interface KeySummary {
  fingerprint: string;
  keyId: string;
  user: string;
  addedAt: number;
}

export interface PgpStatus {
  state: 'none' | 'valid' | 'invalid' | 'unknown-key' | 'encrypted';
  signer?: string;
  keyId?: string;
  fingerprint?: string;
  method?: 'inline' | 'detached';
  detail?: string;
}

export type ImportOutcome = { ok: true; key: KeySummary } | { ok: false; error: string };

/** The stored keys, or null outside the shell or on any failure. */
export function pgpKeys(): Promise<KeySummary[] | null> {
  return invokeOrNull<KeySummary[]>('pgp_keys');
}

export async function pgpKeyImport(armored: string): Promise<ImportOutcome> {
  try {
    const key = await invokeStrict<KeySummary>('pgp_key_import', { armored });
    return key ? { ok: true, key } : { ok: false, error: 'no-native' };
  } catch (error) {
    return { ok: false, error: typeof error === 'string' ? error : String(error) };
  }
}

export function pgpKeyForget(fingerprint: string): Promise<boolean> {
  return invokeOk('pgp_key_forget', { fingerprint });
}

export function pgpVerify(armored: string, detached?: string | null): Promise<PgpStatus | null> {
  return invokeOrNull<PgpStatus>('pgp_verify', { armored, detached: detached ?? null });
}

/** The last 8 characters of a fingerprint, white space removed, upper case. */
export function shortKeyId(fingerprint: string): string {
  return fingerprint.replace(/\s+/g, '').toUpperCase().slice(-8);
}

/** A fingerprint in groups of four characters. */
export function groupedFingerprint(fingerprint: string): string {
  return (
    fingerprint
      .replace(/\s+/g, '')
      .match(/.{1,4}/g)
      ?.join(' ') ?? ''
  );
}

/** An imported key goes to the end; one with the same fingerprint leaves its old place. */
export function withImportedKey(keys: readonly KeySummary[], key: KeySummary): KeySummary[] {
  return [...keys.filter((k) => k.fingerprint !== key.fingerprint), key];
}

export function withoutKey(keys: readonly KeySummary[], fingerprint: string): KeySummary[] {
  return keys.filter((k) => k.fingerprint !== fingerprint);
}
