// The page's face of the mail commands: reading a failure into a code and a detail, the
// error thrown to callers, account addressing, and one small function per command.
import { invokeOk, invokeOrNull, invokeStrict, isDesktop } from '../bridge/bridge';
import { listen } from '../bridge/events';
import type { Account, AccountServer } from '../model/types';
import type { CommandResult } from '../model/outbox';
import type { AccountAlert } from '../replica/transport';

export interface ServerSettings {
  host: string;
  port: number;
  security: AccountServer['security'];
}

export interface MailServerArgs {
  server: ServerSettings;
  username: string;
  reference: string;
}

export class MailCommandError extends Error {
  override readonly name = 'MailCommandError';
  constructor(
    readonly code: string,
    readonly detail: string,
  ) {
    super(`${code}: ${detail}`);
  }
}

export const isErrorCode = (text: string) => /^[a-z][a-z-]{1,20}$/.test(text);

const messageOf = (error: unknown): string => {
  if (error === undefined || error === null) return '';
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  const message = (error as { message?: unknown }).message;
  return typeof message === 'string' ? message : String(error);
};

export function parseMailError(error: unknown): { code: string; detail: string } {
  const text = messageOf(error).trim();
  const at = text.indexOf(': ');
  if (at > 0) {
    const code = text.slice(0, at).trim();
    if (isErrorCode(code)) return { code, detail: text.slice(at + 2).trim() };
    return { code: 'unreachable', detail: text };
  }
  return isErrorCode(text) ? { code: text, detail: '' } : { code: 'unreachable', detail: text };
}

export const alertCodes = ['oauth', 'scope', 'auth', 'credential'] as const;
export const isAlertCode = (code: string) => (alertCodes as readonly string[]).includes(code);
/** A server that cannot be reached while fetching: said in the alert until it answers again. */
export const outageCodes = ['unreachable', 'timeout', 'tls'] as const;
export const isOutageCode = (code: string) => (outageCodes as readonly string[]).includes(code);

export function accountAlertOf(accountId: string, when: 'fetch' | 'send', error: unknown, at: Date): AccountAlert | null {
  const { code, detail } = parseMailError(error);
  if (!isAlertCode(code) && !(when === 'fetch' && isOutageCode(code))) return null;
  return { accountId, code, when, at: at.toISOString(), ...(detail ? { detail } : {}) } as AccountAlert;
}

/** The dictionary keys of an alert's text and its action. */
export function alertCopy(code: string): { text: string; action: string } {
  if (code === 'oauth') return { text: 'alert.oauth', action: 'account.oauth.reconnect' };
  if (code === 'scope') return { text: 'alert.scope', action: 'account.oauth.reconnect' };
  return { text: 'alert.credentials', action: 'alert.fix' };
}

/** Outside the shell null; a failure is thrown as a `MailCommandError`. */
export async function invokeMail<T = unknown>(command: string, args: Record<string, unknown>): Promise<T | null> {
  if (!isDesktop()) return null;
  try {
    return await invokeStrict<T>(command, args);
  } catch (error) {
    const { code, detail } = parseMailError(error);
    throw new MailCommandError(code, detail);
  }
}

const referenceOf = (account: Account) => account.credentialRef || `account:${account.email.toLowerCase()}`;

function argsOf(account: Account, entry: AccountServer | undefined): MailServerArgs | null {
  if (!entry) return null;
  return {
    server: { host: entry.host, port: entry.port, security: entry.security },
    username: entry.username || account.email,
    reference: referenceOf(account),
  };
}

export const imapServerArgs = (account: Account) => argsOf(account, account.servers?.imap);
export const smtpServerArgs = (account: Account) => argsOf(account, account.servers?.smtp);
export function pop3ServerArgs(account: Account): MailServerArgs | null {
  const entry = account.servers?.pop3;
  return account.provider === 'pop3' && entry && entry.host ? argsOf(account, entry) : null;
}

// Secrets and sign-in.
export async function mailCredentialSave(reference: string, secret: string): Promise<{ ok: boolean; error?: string }> {
  if (!isDesktop()) return { ok: false, error: 'no-native' };
  try {
    await invokeStrict('mail_credential_save', { reference, secret });
    return { ok: true };
  } catch (error) {
    return { ok: false, error: messageOf(error) };
  }
}
export const mailCredentialDelete = (reference: string) => invokeOk('mail_credential_delete', { reference });
export const mailAccountTest = (protocol: string, server: ServerSettings, username: string, password: string) =>
  invokeOrNull<CommandResult>('mail_account_test', { protocol, server, username, password });
export const mailAccountCheck = (protocol: string, server: ServerSettings, username: string, reference: string) =>
  invokeOrNull<CommandResult>('mail_account_check', { protocol, server, username, reference });

export interface OAuthResult {
  ok: boolean;
  code?: string;
  detail?: string;
  reference?: string;
  email?: string;
}

export const mailOauthStart = (a: { email: string; provider: string; clientId: string; tenant?: string; clientSecret?: string; language?: string }) =>
  invokeOrNull<OAuthResult>('mail_oauth_start', {
    email: a.email,
    provider: a.provider,
    clientId: a.clientId,
    tenant: a.tenant || null,
    clientSecret: a.clientSecret || null,
    language: a.language || null,
  });
export const mailOauthRevoke = (reference: string) => invokeOrNull<OAuthResult>('mail_oauth_revoke', { reference });
export const mailWatchStart = (accountId: string, args: MailServerArgs) => invokeOk('mail_watch_start', { accountId, ...args });
export async function mailWatchStop(accountId: string): Promise<boolean> {
  return (await invokeOrNull<boolean>('mail_watch_stop', { accountId })) === true;
}

// Servers.
export const mailImapFolders = <T = unknown>(args: MailServerArgs) => invokeMail<T[]>('mail_imap_folders', { ...args });
export const mailImapSync = <T = unknown>(args: MailServerArgs, cursors: unknown, skip: string[] = [], only: string[] = [], probeInbox = false) =>
  invokeMail<T>('mail_imap_sync', { ...args, cursors, skip, only, probeInbox });
export const mailImapOlder = <T = unknown>(args: MailServerArgs, folder: string, before: number, limit = 100) =>
  invokeMail<T>('mail_imap_older', { ...args, folder, before, limit });
export const mailImapAttachment = <T = unknown>(args: MailServerArgs, folder: string, uid: number, index: number) =>
  invokeMail<T>('mail_imap_attachment', { ...args, folder, uid, index });
export const mailImapInline = <T = unknown>(args: MailServerArgs, folder: string, uid: number) => invokeMail<T[]>('mail_imap_inline', { ...args, folder, uid });
export const mailImapStore = (args: MailServerArgs, folder: string, uids: number[], flags: string[], add: boolean) =>
  invokeOk('mail_imap_store', { ...args, folder, uids, flags, add });
export async function mailImapMove(args: MailServerArgs, from: string, to: string, uids: number[]): Promise<number | null> {
  const uid = await invokeOrNull<number | null>('mail_imap_move', { ...args, from, to, uids });
  return uid === null ? null : (uid ?? 0);
}
export const mailImapRemove = (args: MailServerArgs, folder: string, uids: number[]) => invokeOk('mail_imap_remove', { ...args, folder, uids });
export const mailImapArchive = (args: MailServerArgs, folder: string, uids: number[]) => invokeMail<boolean>('mail_imap_archive', { ...args, folder, uids });
export const mailSend = (args: MailServerArgs, message: unknown) => invokeMail<CommandResult>('mail_send', { ...args, message });
export const mailImapAppendMessage = (args: MailServerArgs, folder: string, message: unknown, flags: string[]) =>
  invokeMail<number>('mail_imap_append_message', { ...args, folder, message, flags });
// POP3 messages are named by the number the back end derives from their UIDL.
export const mailPop3Sync = <T = unknown>(args: MailServerArgs, known: number[] = []) => invokeMail<T>('mail_pop3_sync', { ...args, known });
export const mailPop3Forget = (args: MailServerArgs, uids: number[]) => invokeMail<number>('mail_pop3_forget', { ...args, uids });

export interface WatchEvent {
  accountId: string;
  state: string;
  detail?: string;
}

export function onMailWatch(handler: (event: WatchEvent) => void): () => void {
  if (!isDesktop()) return () => undefined;
  try {
    return listen<WatchEvent>('mail://watch', (event) => handler(event.payload));
  } catch {
    return () => undefined;
  }
}

/** Watches one account's inbox; answers the stop function. */
export function watchAccount(account: Account, handler: (event: { state: string; detail?: string }) => void): () => void {
  const args = imapServerArgs(account);
  if (!args) return () => undefined;
  let stopped = false;
  const stopListening = onMailWatch((event) => {
    if (event.accountId !== account.id) return;
    handler({ state: event.state, ...(event.detail ? { detail: event.detail } : {}) });
  });
  void mailWatchStart(account.id, args).then((ok) => {
    if (!ok && !stopped) handler({ state: 'reconnecting', detail: 'este equipo no puede quedarse escuchando' });
  });
  return () => {
    stopped = true;
    stopListening();
    void mailWatchStop(account.id);
  };
}
