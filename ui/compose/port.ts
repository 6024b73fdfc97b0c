// The compose views' seam onto the window's store: what they read and the actions they call.
import { createContext, useContext } from 'react';
import { useStore, type StoreApi } from 'zustand';
import type { Draft, DraftAttachment, Mailbox, Signature, Template } from '../model/types';

export interface SendAnswer {
  ok: boolean;
  code?: string;
  detail?: string;
}

export interface ComposeState {
  mailbox: Mailbox | null;
  ready: boolean;
  composeOpen: boolean;
  draft: Draft;
  draftBase: Draft | null;
  composeWindow: { x: number; y: number } | null;
  settingsSection?: string;

  openCompose(partial?: Partial<Draft>): void;
  updateDraft(fields: Partial<Draft>): void;
  addDraftAttachment(attachment: DraftAttachment): void;
  removeDraftAttachment(name: string, size: number): void;
  closeCompose(): void;
  autosaveDraft(): void;
  discardDraft(): void;
  dismissCompose(): void;
  moveComposeWindow(x: number, y: number): void;
  sendDraft(): Promise<SendAnswer>;
  scheduleDraft(at: Date | string): Promise<SendAnswer | null>;
  setDraftSignature(id: string): void;
  removeDraftSignature(): void;
  applyTemplateToDraft(id: string, values?: Readonly<Record<string, string>>, mode?: 'replace' | 'append'): void;
  saveSignature(signature: Signature): void;
  deleteSignature(id: string): void;
  setDefaultSignature(id: string | undefined): void;
  saveTemplate(template: Template): void;
  deleteTemplate(id: string): void;
  /** The saved contact, or null when nothing was saved. */
  saveContact(contact: { name: string; email: string }): { contact: { name: string } } | null;
  setSettings(patch: Record<string, unknown>): void;
}

export type ComposeStoreApi = Pick<StoreApi<ComposeState>, 'getState' | 'subscribe' | 'getInitialState'>;

export const ComposeStoreContext = createContext<ComposeStoreApi | null>(null);

export function useComposeApi(): ComposeStoreApi {
  const api = useContext(ComposeStoreContext);
  if (!api) throw new Error('compose needs a store');
  return api;
}

export function useCompose<T>(selector: (s: ComposeState) => T): T {
  return useStore(useComposeApi(), selector);
}
