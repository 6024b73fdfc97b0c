// What the store's core and its action modules share. The action modules import this,
// never the store itself, so the store can import them without a circle.
import type { OutboxHolds } from './outboxHolds';
import type { WindowRole } from '../shared/routes';
import type { Fill, Language } from '../i18n/lookup';
import type { CommandResult } from '../model/outbox';
import type { Mailbox, Message } from '../model/types';
import type { SyncCoordinator } from '../replica/coordinator';
import type { ForwardOp } from '../replica/forward';
import type { Rect, StoreEnv, ViewState } from './state';
import type { ToastTone } from './toasts';

export interface CoreActions {
  init(): Promise<void>;
  /** What a notice's "snooze" or "dismiss" does (reminders); other actions are ignored. */
  actOnNotice(key: string, action: string): void;
  mutate(operation: (mailbox: Mailbox) => Mailbox): Mailbox | null;
  scheduleSave(mailbox: Mailbox): void;
  persistMailbox(mailbox: Mailbox): Promise<void>;
  flushLocalSave(mailbox: Mailbox): Promise<void>;
  flushBeforePopOut(mailbox: Mailbox | null): Promise<void>;
  /** Saves at once what waits for its save, for a quit (bounded: the shell quits anyway). */
  flushBeforeQuit(): Promise<void>;
  /** `since`: the number of the last push when the fetch started (its later pushes are replayed). */
  mergeFetched(fetched: Mailbox, options?: { rebase?: boolean; since?: number }): void;
  initialFetch(): Promise<void>;
  persistAndRefresh(): Promise<void>;
  forwardOpsToMain(mailbox: Mailbox): Promise<void>;
  /** Waits until the last forward to the main window has been answered (secondary windows). */
  settleForwards(): Promise<void>;
  /** `source`: the label of the window the operations came from. */
  applyRemote(ops: ForwardOp[], source?: string): void;
  pendingCount(): number;
}

/** The actions one action module calls on another. */
export interface CrossActions {
  trash(ids: string[]): void;
  undoTrash(): void;
  rescueTrash(ids: string[]): void;
  wakeSnoozed(): void;
  sendNow(): void;
  sendOne(id: string): Promise<CommandResult>;
  sweepTrash(): void;
  warnTrashExpiring(): void;
  retrySync(): Promise<void>;
  refreshInbox(): Promise<void>;
  closeWindow(messageId: string): void;
  focusWindow(messageId: string): void;
  setFolder(folder: string): void;
  open(id: string | null, origin?: Rect | null, mode?: 'auto' | 'sheet'): void;
}

export type StoreView = ViewState & CoreActions & CrossActions;

/** What the action modules share with the core. */
export interface StoreContext {
  env: StoreEnv;
  role: WindowRole;
  /** A letter or compose window inside the desktop shell: changes go to the main window. */
  forwarding: boolean;
  coordinator: SyncCoordinator;
  get: () => StoreView;
  set: (partial: Partial<ViewState>) => void;
  language(): Language;
  toast(
    tone: ToastTone,
    key: string,
    options?: {
      values?: Fill;
      description?: string;
      action?: { key: string; run: () => void };
      duration?: number;
    },
  ): void;
  counted(base: string, n: number, values?: Fill): string;
  text(key: string, values?: Fill): string;
  cancelSaveTimer(): void;
  guardedFetch(run: () => Promise<void>): Promise<boolean>;
  isFetching(): boolean;
  busy: Set<string>;
  heldOutbox: OutboxHolds;
  timers: { reveal: ReturnType<typeof setTimeout> | null; burn: ReturnType<typeof setTimeout> | null };
  announceArrivals(messages: Message[], mailbox: Mailbox, returning: boolean): void;
  /** Something the duties' clock cannot see changed (a reminder snoozed): it looks again. */
  dutiesChanged(): void;
}
