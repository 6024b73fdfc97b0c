// Secrets on their way to the system's credential store. Outside the desktop shell they
// live in this page's memory only, never in web storage.
import { invokeOk, invokeOrNull, invokeStrict, isDesktop } from '../bridge/bridge';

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
  try {
    await invokeStrict('mail_credential_save', { reference, secret });
    return { ok: true, persisted: true };
  } catch (error) {
    const text = typeof error === 'string' ? error : error instanceof Error ? error.message : '';
    if (text === 'no-native') return { ok: false, persisted: false, error: 'no-native' };
    return { ok: false, persisted: false, error: text || 'keychain' };
  }
}

export function memorySecret(reference: string): string | undefined {
  return memory.get(reference);
}

export async function forgetSecret(reference: string): Promise<boolean> {
  memory.delete(reference);
  if (!isDesktop()) return true;
  if (isOAuthReference(reference)) {
    const revoked = await invokeOrNull<{ ok?: boolean }>('mail_oauth_revoke', { reference });
    if (revoked && typeof revoked.ok === 'boolean') return revoked.ok;
  }
  return invokeOk('mail_credential_delete', { reference });
}
