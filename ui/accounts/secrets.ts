// Secrets on their way to the system's credential store. Outside the desktop shell they
// live in this page's memory only, never in web storage.
import { isDesktop } from '../bridge/bridge';
import { mailCredentialDelete, mailCredentialSave, mailOauthRevoke } from './mailCommands';

const memory = new Map<string, string>();

export interface StoreSecretResult {
  ok: boolean;
  persisted: boolean;
  error?: string;
}

export const isOAuthReference = (reference: string) => reference.trim().toLowerCase().startsWith('oauth:');
export const passwordReference = (address: string) => `account:${address.trim().toLowerCase()}`;
export const oauthReference = (provider: string, address: string) => `oauth:${provider}:${address.trim().toLowerCase()}`;

export async function storeSecret(reference: string, secret: string): Promise<StoreSecretResult> {
  if (secret === '') return { ok: false, persisted: false, error: 'empty' };
  if (!isDesktop()) {
    memory.set(reference, secret);
    return { ok: true, persisted: false };
  }
  const saved = await mailCredentialSave(reference, secret);
  if (saved.ok) return { ok: true, persisted: true };
  return { ok: false, persisted: false, error: saved.error || 'keychain' };
}

export function memorySecret(reference: string): string | undefined {
  return memory.get(reference);
}

export async function forgetSecret(reference: string): Promise<boolean> {
  memory.delete(reference);
  if (!isDesktop()) return true;
  if (isOAuthReference(reference)) {
    const revoked = await mailOauthRevoke(reference);
    if (revoked && typeof revoked.ok === 'boolean') return revoked.ok;
  }
  return mailCredentialDelete(reference);
}
