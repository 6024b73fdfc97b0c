// The account-level face of the mail commands the IMAP transport reaches every server through.
import { dataUrlBase64, invokeOrNull } from '../bridge/bridge';
import {
  imapServerArgs,
  mailImapAppendMessage,
  mailImapArchive,
  mailImapFolders,
  mailImapMove,
  mailImapOlder,
  mailImapRemove,
  mailImapStore,
  mailImapSync,
  mailPop3Forget,
  mailPop3Sync,
  mailSend,
  pop3ServerArgs,
  smtpServerArgs,
  watchAccount,
} from '../accounts/mailCommands';
import type { FolderCursor, FolderSync, ImapFolder, ImapSyncResult, Pop3SyncResult } from '../model/serverRecords';
import type { Account } from '../model/types';
import type { CommandResult } from '../model/outbox';
import type { ExportMessage } from '../views/menus/exportEml';

export interface MailBridge {
  folders(account: Account): Promise<string[] | null>;
  sync(account: Account, cursors: FolderCursor[], skip?: string[], only?: string[], probeInbox?: boolean): Promise<ImapSyncResult | null>;
  older?(account: Account, folder: string, before: number, limit?: number): Promise<FolderSync | null>;
  store(account: Account, folder: string, uids: number[], flags: string[], add: boolean): Promise<boolean>;
  move(account: Account, from: string, to: string, uids: number[]): Promise<number | null>;
  remove(account: Account, folder: string, uids: number[]): Promise<boolean>;
  archive?(account: Account, folder: string, uids: number[]): Promise<boolean | null>;
  cacheRead(id: string, name: string): Promise<string | null>;
  watch(account: Account, handler: (event: { state: string; detail?: string }) => void): () => void;
  pop3Sync(account: Account, known: number[]): Promise<Pop3SyncResult | null>;
  pop3Forget(account: Account, uids: number[]): Promise<number | null>;
  send(account: Account, message: ExportMessage): Promise<CommandResult | null>;
  append(account: Account, folder: string, message: ExportMessage, flags: string[]): Promise<number | null>;
}

export const mailBridge: MailBridge = {
  async folders(account) {
    const args = imapServerArgs(account);
    if (!args) return null;
    const list = await mailImapFolders<ImapFolder>(args);
    // Folders that cannot be selected hold no mail.
    return list ? list.filter((f) => f.selectable !== false).map((f) => f.name) : null;
  },
  async sync(account, cursors, skip = [], only = [], probeInbox = false) {
    const args = imapServerArgs(account);
    return args ? mailImapSync<ImapSyncResult>(args, cursors, skip, only, probeInbox) : null;
  },
  async older(account, folder, before, limit = 100) {
    const args = imapServerArgs(account);
    return args ? mailImapOlder<FolderSync>(args, folder, before, limit) : null;
  },
  async store(account, folder, uids, flags, add) {
    const args = imapServerArgs(account);
    return args ? mailImapStore(args, folder, uids, flags, add) : false;
  },
  async move(account, from, to, uids) {
    const args = imapServerArgs(account);
    return args ? mailImapMove(args, from, to, uids) : null;
  },
  async remove(account, folder, uids) {
    const args = imapServerArgs(account);
    return args ? mailImapRemove(args, folder, uids) : false;
  },
  async archive(account, folder, uids) {
    const args = imapServerArgs(account);
    return args ? mailImapArchive(args, folder, uids) : null;
  },
  async cacheRead(id, name) {
    const data = await invokeOrNull<string>('attachment_cache_read', { id, name });
    return typeof data === 'string' && data ? data : null;
  },
  watch: watchAccount,
  async pop3Sync(account, known) {
    const args = pop3ServerArgs(account);
    return args ? mailPop3Sync<Pop3SyncResult>(args, known) : null;
  },
  async pop3Forget(account, uids) {
    const args = pop3ServerArgs(account);
    return args ? mailPop3Forget(args, uids) : null;
  },
  async send(account, message) {
    const args = smtpServerArgs(account);
    return args ? mailSend(args, message) : null;
  },
  async append(account, folder, message, flags) {
    const args = imapServerArgs(account);
    return args ? mailImapAppendMessage(args, folder, message, flags) : null;
  },
};

/** An attachment's own bytes (its data URL), when it carries them. */
export const ownBytes = (attachment: { file?: string; preview?: string }) => dataUrlBase64(attachment);
