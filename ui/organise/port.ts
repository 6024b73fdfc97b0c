// The organising screens' seam onto the window's store (rules, boxes, stamps): the app
// root provides the real store; tests provide a store of their own.
import { createContext, useContext } from 'react';
import { useStore, type StoreApi } from 'zustand';
import type { MailState } from '../store/port';

export type OrganiseState = MailState;
export type OrganiseStoreApi = Pick<StoreApi<OrganiseState>, 'getState' | 'getInitialState' | 'subscribe'>;

export const OrganiseStoreContext = createContext<OrganiseStoreApi | null>(null);

export function useOrganiseApi(): OrganiseStoreApi {
  const api = useContext(OrganiseStoreContext);
  if (!api) throw new Error('the organising screens need a store');
  return api;
}

export function useOrganise<T>(selector: (s: OrganiseState) => T): T {
  return useStore(useOrganiseApi(), selector);
}

export { countedKey, useI18n as useTexts } from '../i18n';
export { showToast } from '../store/port';
