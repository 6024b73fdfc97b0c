// The settings page's seam onto the window's store: the fields and actions its sections
// read and call. The app root provides the real store; tests provide their own.
import { createContext, useContext } from 'react';
import { useStore, type StoreApi } from 'zustand';
import type { AccountForm, ProbeOutcome, Protocol } from '../accounts/providers';
import type { ImportResult } from '../import/types';
import type { Account, Mailbox, Settings } from '../model/types';

export interface SaveAccountResult {
  ok: boolean;
  persisted: boolean;
  error?: string;
}

export interface RemoveAccountResult {
  ok: boolean;
  removed: { messages: number; events: number; signatures: number; boxes: number };
  credentialForgotten: boolean;
}

export interface SettingsState {
  mailbox: Mailbox | null;
  accountId: string;
  settingsSection: string;
  addAccountRequest: number;

  setSettingsSection(section: string): void;
  setSettings(patch: Partial<Settings>): void;
  setDensity(density: Settings['density']): void;
  setPage(page: 'mail' | 'rules' | 'boxes'): void;
  setAccount(id: string): void;
  addAccount(account: Account, secret?: string): Promise<SaveAccountResult>;
  updateAccount(account: Account, secret?: string, previousReference?: string): Promise<SaveAccountResult>;
  removeAccount(accountId: string): Promise<RemoveAccountResult>;
  checkAccount(accountId: string): Promise<ProbeOutcome[]>;
  probeAccount(form: AccountForm, protocol: Protocol): Promise<ProbeOutcome | null>;
  /** `cancelled` answering true when the files arrive drops them: nothing is merged. */
  importMail(accountId: string, cancelled?: () => boolean): Promise<ImportResult | null>;
  restoreBackup(
    backup: { mailbox: Mailbox; attachments?: Record<string, string> },
    writeCache?: (id: string, name: string, bytes: string) => Promise<boolean>,
  ): Promise<{ messages: number; accounts: number; cached: number }>;
  reset(): Promise<void>;
}

export type SettingsStoreApi = Pick<StoreApi<SettingsState>, 'getState' | 'getInitialState' | 'subscribe'>;

export const SettingsStoreContext = createContext<SettingsStoreApi | null>(null);

export function useSettingsApi(): SettingsStoreApi {
  const api = useContext(SettingsStoreContext);
  if (!api) throw new Error('settings need a store');
  return api;
}

export function useSettings<T>(selector: (s: SettingsState) => T): T {
  return useStore(useSettingsApi(), selector);
}

export { countedKey, useI18n as useTexts } from '../i18n';
