// The state a window's store holds, and the environment it runs in.
import type { LetterWindow } from '../app/geometry';
import type { FileImport } from '../import/types';
import type { AnnouncedList } from '../notices/announced';
import type { NoticeServices } from '../notices/route';
import type { ByteSource } from '../attachments/bytes';
import type { Draft, InlinePart, Mailbox, Message, Rule, Settings } from '../model/types';
import type { QueueStore } from '../sync/stores';
import type { AccountAlert, MailTransport, SyncProgress, TransportOrigin } from '../sync/transport';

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

/** Everything the store needs from the window it runs in; tests pass their own. */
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
  announced?: AnnouncedList;
  /** Hands new or returning mail to the notification policy. */
  announce?: (messages: Message[], settings: Settings, rules: Rule[], returning: boolean) => void;
  /** The reminder duty (calendar); none until the calendar registers one. */
  tickReminders?: (mailbox: Mailbox) => void;
  /** Registers the handler of clicks on system notifications (one per window). */
  onNotificationClick?: (handler: (key: string) => void) => void;
  /** Reminder notices (calendar): whether a key names a reminder, and what to do with it. */
  reminders?: {
    isReminder(key: string): boolean;
    show(key: string): void;
    act(key: string, action: 'snooze' | 'dismiss'): void;
  };
  /** Lets the user pick mail files and reads them (the back end's import); tests pass their own. */
  pickMailFiles?: () => Promise<FileImport[] | null>;
  /** Fetches a message's inline pictures by content id from its server (a reply's quoted pictures). */
  fetchInline?: (message: Message, cids: readonly string[]) => Promise<InlinePart[]>;
  /** Where reminder notices go (tests pass their own); the shell's routing otherwise. */
  noticeServices?: NoticeServices;
  /** Where a calendar file's bytes come from (cache, then server); the window's byte source otherwise. */
  attachmentBytes?: Pick<ByteSource, 'fetchAttachmentBytes'>;
  /** Window calls of the shell (letter windows, focus); no-ops outside the desktop shell. */
  windows?: WindowCalls;
}

export interface WindowCalls {
  openLetterWindow(messageId: string, size: { width: number; height: number } | null): Promise<boolean>;
  focusLetterWindow(messageId: string): Promise<boolean>;
  onLetterWindowDestroyed(messageId: string, callback: () => void): () => void;
  showCurrentWindow(): Promise<void>;
  /** Whether a window with that label is open. */
  windowExists?(label: string): Promise<boolean>;
}
