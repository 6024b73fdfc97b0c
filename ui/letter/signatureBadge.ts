// The PGP badge: which state to show and who signed.
import type { PgpStatus } from '../model/types';

export type BadgeState = 'valid' | 'invalid' | 'unknown' | 'encrypted';

export function badgeState(status: PgpStatus | null | undefined): BadgeState | null {
  if (!status || status.state === 'none' || !status.state) return null;
  if (status.state === 'valid' || status.state === 'invalid' || status.state === 'encrypted') return status.state;
  return 'unknown';
}

/** The signer, else the key id, else the fingerprint's last 8 characters; nothing when all are empty. */
export function signerText(status: PgpStatus): string {
  const signer = status.signer?.trim();
  if (signer) return signer;
  const keyId = status.keyId?.trim();
  if (keyId) return keyId;
  return (status.fingerprint ?? '').replace(/\s+/g, '').slice(-8).toUpperCase();
}
