// The scanning settings' calls to the shell and the line that names the local engines.
import { invokeOrNull, invokeStrict, isDesktop } from '../bridge/bridge';
import { failureText } from './bytes';

export interface ScanEngines {
  amsi: boolean;
  clamav: boolean;
}

type T = (key: string, vars?: Record<string, string | number>) => string;

/** The engines that answer right now, or null outside the shell and on failure. */
export async function scanEngines(): Promise<ScanEngines | null> {
  const answer = await invokeOrNull<Partial<ScanEngines>>('scan_engines');
  if (!answer || typeof answer !== 'object') return null;
  return { amsi: answer.amsi === true, clamav: answer.clamav === true };
}

/** Whether the keyring holds the online service's key; a failure reads as no key. */
export async function scanApiKeyHas(): Promise<boolean> {
  return (await invokeOrNull<boolean>('scan_api_key_has')) === true;
}

export type KeyOutcome = { ok: true } | { ok: false; reason: string };

async function keyCall(command: string, args?: Record<string, unknown>): Promise<KeyOutcome> {
  if (!isDesktop()) return { ok: false, reason: '' };
  try {
    await invokeStrict(command, args);
    return { ok: true };
  } catch (error) {
    return { ok: false, reason: failureText(error) };
  }
}

export function scanApiKeySave(secret: string): Promise<KeyOutcome> {
  return keyCall('scan_api_key_save', { secret });
}

export function scanApiKeyDelete(): Promise<KeyOutcome> {
  return keyCall('scan_api_key_delete');
}

/** "Motor local": the engines found, or why there is none. */
export function engineLine(engines: ScanEngines | null, desktop: boolean, t: T): string {
  if (!desktop) return t('settings.scanEngine.desktopOnly');
  const found = [engines?.amsi ? t('settings.scanEngine.amsi') : '', engines?.clamav ? t('settings.scanEngine.clamav') : ''].filter(Boolean);
  return found.length ? found.join(' · ') : t('settings.scanEngine.none');
}
