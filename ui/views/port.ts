// The views' seam onto the window's store: the state fields and actions they read
// and call. The app root provides the real `mailStore`; the bench provides its own.
import { createContext, useContext } from 'react';
import { useStore, type StoreApi } from 'zustand';
import type { BoardLane, BoxToneId, Draft, EnvelopeSize, Mailbox, Message } from '../model/types';
import type { ContactInput } from '../shared/contacts';
import type { Rect } from './envelope/geometry';

export type Page = 'mail' | 'calendar' | 'attachments' | 'contacts' | 'rules' | 'threats' | 'boxes' | 'settings';
export type MailView = 'desk' | 'timeline' | 'board';
export type Scale = 'day' | 'week' | 'month';

export interface SavedContactShape {
  contact: { id: string; name: string };
  created: boolean;
  renamed: boolean;
}

export interface SearchResultShape {
  messages: Message[];
  contacts: Mailbox['contacts'];
  labels: Mailbox['labels'];
}

export interface ViewState {
  mailbox: Mailbox | null;
  ready: boolean;
  page: Page;
  view: MailView;
  folder: string;
  accountId: string;
  query: string;
  labelFilter: string | null;
  selection: string[];
  openId: string | null;
  scale: Scale;
  focusMode: boolean;
  commandOpen: boolean;
  composeOpen: boolean;
  confirmDelete: string[] | null;
  burning: string[];
  openBoxId: string | null;
  boxPulse: Record<string, number>;
  letterWindows: { messageId: string }[];
  origin: { kind: string; label: string; simulated: boolean };
  syncError: string | null;
  pendingOps: number;
  refreshing: boolean;
  syncProgress: { account: string; folder: string; folderId: string; done: number; total: number; messages: number; counts?: 'messages' } | null;
  accountAlerts: { accountId: string; code: string; when?: string; detail?: string }[];
  accountPulse: number;
  loadingOlder: boolean;
  olderDone: string[];

  setPage(page: Page): void;
  setView(view: MailView): void;
  setFolder(folder: string): void;
  setAccount(id: string): void;
  setScale(scale: Scale): void;
  open(id: string | null, origin?: Rect | null): void;
  toggleOpen(id: string, origin?: Rect | null): void;
  toggleSelect(id: string): void;
  setSelection(ids: string[]): void;
  clearSelection(): void;
  archive(ids: string[]): void;
  askDelete(ids: string[]): void;
  cancelDelete(): void;
  burn(ids: string[]): void;
  markRead(ids: string[], read?: boolean): void;
  toggleStar(id: string): void;
  toggleLabel(ids: string[], labelId: string): void;
  toggleMessageStamp(id: string, stampId: string): void;
  snooze(ids: string[], until: Date | string): void;
  setLane(ids: string[], lane: BoardLane): void;
  setLabelFilter(id: string | null): void;
  loadOlder(): void;
  openBox(id: string, origin?: Rect | null): void;
  moveBoxTo(id: string, at: { x: number; y: number }): void;
  sendToBox(ids: string[], boxId: string): void;
  renameBox(id: string, name: string): void;
  deleteBox(id: string): void;
  setBoxTone(id: string, tone: BoxToneId): void;
  setBoxEnvelopeSize(id: string, size: EnvelopeSize | null): void;
  setBoxAccount(id: string, accountId: string): void;
  setCommandOpen(open: boolean): void;
  setQuery(text: string): void;
  /** Full-text search of the local database, when the store offers one. */
  search?(text: string, options: { accountId: string }): Promise<SearchResultShape | null>;
  openSettings(section?: string): void;
  openCompose(draft?: Partial<Draft>): void;
  toggleFocus(): void;
  reset(): void;
  refreshInbox(): void;
  retrySync(): void;
  saveRule(rule: unknown): void;
  /** Creates or updates a contact; null when nothing was saved. */
  saveContact?(contact: ContactInput): SavedContactShape | null;
  setSettings(patch: Record<string, unknown>): void;
  createBox?(name: string, tone: BoxToneId, area: { width: number; left: number; right: number }, labelStyle: string, owner?: string): string;
  reconnectAccount?(accountId: string): Promise<{ ok: boolean; code: string; detail?: string }>;
  dismissAccountAlert?(accountId: string): void;
  setAccountColor?(accountId: string, color: string): void;
  recordScan?(messageId: string, attachmentId: string, verdict: { level: string; engine: string; threat?: string; detail?: string }): void;
  /** Calendar actions, present once the calendar is built. */
  addEventFromMessage?(id: string): unknown;
  /** Answers the snoozed reminder's new key, or null. */
  snoozeOccurrence?(eventId: string, occurrenceStart: string, occurrenceEnd: string): unknown;
}

/** Read access is all the views need: every change goes through an action. */
export type ViewStoreApi = Pick<StoreApi<ViewState>, 'getState' | 'getInitialState' | 'subscribe'>;

export const ViewStoreContext = createContext<ViewStoreApi | null>(null);

export function useMailApi(): ViewStoreApi {
  const api = useContext(ViewStoreContext);
  if (!api) throw new Error('views need a store');
  return api;
}

export function useMail<T>(selector: (s: ViewState) => T): T {
  return useStore(useMailApi(), selector);
}

/** The window's language and dictionary lookup. */
export { countedKey, useI18n as useTexts } from '../i18n';

/** The page's transient messages (tests read the log); toasts build no store, so the bench stays apart. */
export { showToast, toastLog } from '../store/toasts';
