// The state a window's store holds, and the environment it runs in.
import type { LetterWindow } from '../shared/geometry';
import type { FileImport } from '../import/types';
import type { ByteSource } from '../attachments/bytes';
import type { Reminder } from '../calendar/reminders/engine';
import type { Draft, Event, InlinePart, Mailbox, Message, Rule, Settings } from '../model/types';
import type { QueueStore } from '../replica/stores';
import type { AccountAlert, MailTransport, SyncProgress, TransportOrigin } from '../replica/transport';

export type Page = 'mail' | 'calendar' | 'attachments' | 'contacts' | 'rules' | 'threats' | 'boxes' | 'settings';
export type Rect = { x: number; y: number; width: number; height: number };

export interface ViewState {
  mailbox: Mailbox | null;
  ready: boolean;
  origin: TransportOrigin;
  syncError: string | null;
  pendingOps: number;
  refreshing: boolean;
  syncProgress: SyncProgress | null;
  loadingOlder: boolean;
  olderDone: string[];
  accountAlerts: AccountAlert[];
  page: Page;
  settingsSection: string;
  addAccountRequest: number;
  folder: string;
  accountId: string;
  accountPulse: number;
  view: Settings['view'];
  scale: Settings['scale'];
  selectedId: string | null;
  openId: string | null;
  focusMode: boolean;
  selection: string[];
  query: string;
  labelFilter: string | null;
  commandOpen: boolean;
  composeOpen: boolean;
  draft: Draft;
  draftBase: Draft | null;
  composeWindow: { x: number; y: number } | null;
  calendarAnchor: string;
  calendarMode: string;
  calendarFocus: { eventId: string; occurrenceStart: string; nonce: number } | null;
  calendarRail: string;
  ambientPulse: number;
  openOrigin: Rect | null;
  revealId: string | null;
  letterWindows: LetterWindow[];
  openBoxId: string | null;
  boxOrigin: Rect | null;
  boxPulse: Record<string, number>;
  burning: string[];
  confirmDelete: string[] | null;
  lastTrash: { previous: Record<string, { folder: Message['folder']; boxId?: string }> } | null;
  lastRuleApply: { previous: Message[] } | null;
  noticedTrash: string[];
}

/** The messages already judged for a notice, shared by a profile's windows. */
export interface AnnouncedList {
  notYetAnnounced<M extends Pick<Message, 'id' | 'remoteMessageId'>>(messages: readonly M[]): M[];
  markAnnounced(messages: readonly Pick<Message, 'id' | 'remoteMessageId'>[]): void;
}

/**
 * Everything the store needs from the window it runs in. The program's start (app/) builds the
 * real one and tests their own; every field is required, so a missing wiring does not compile.
 */
export interface StoreEnv {
  /** The page address's query ("?letter=…"). */
  search: string;
  desktop: () => boolean;
  transport: MailTransport;
  queue: QueueStore;
  /** Sends an event to the main window; rejects with the shell's text when that fails. */
  emitToMain: (event: string, payload: unknown) => Promise<void>;
  /** Listens to an event from another window or the shell; answers the stop function. */
  listen: (event: string, handler: (payload: unknown, source: string) => void) => () => void;
  onOnline: (handler: () => void) => () => void;
  reducedMotion: () => boolean;
  /** Publishes a window global (the demonstration test hook). */
  publish: (name: string, value: unknown) => void;
  /** The messages already judged for a notice (web storage shared by the windows). */
  announced: AnnouncedList;
  /** Hands new or returning mail to the notification policy. */
  announce: (messages: Message[], settings: Settings, rules: Rule[], returning: boolean) => void;
  /** Shows a due reminder of an event as a notice, wherever the notice settings send it. */
  remind: (reminder: Reminder, event: Event, settings: Settings) => void;
  /** Registers the handler of clicks on system notifications (one per window). */
  onNotificationClick: (handler: (key: string) => void) => void;
  /** Lets the user pick mail files and reads them (the back end's import). */
  pickMailFiles: () => Promise<FileImport[] | null>;
  /** Fetches a message's inline pictures by content id from its server (a reply's quoted pictures). */
  fetchInline: (message: Message, cids: readonly string[]) => Promise<InlinePart[]>;
  /** Where a calendar file's bytes come from (cache, then server). */
  attachmentBytes: Pick<ByteSource, 'fetchAttachmentBytes'>;
  /** Window calls of the shell (letter windows, focus). */
  windows: WindowCalls;
}

export interface WindowCalls {
  openLetterWindow(messageId: string, size: { width: number; height: number } | null): Promise<boolean>;
  focusLetterWindow(messageId: string): Promise<boolean>;
  onLetterWindowDestroyed(messageId: string, callback: () => void): () => void;
  showCurrentWindow(): Promise<void>;
  /** Whether a window with that label is open. */
  windowExists(label: string): Promise<boolean>;
}
