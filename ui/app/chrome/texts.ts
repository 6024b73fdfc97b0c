import { alertCopy } from '../../accounts/mailCommands';
import { countedKey } from '../../i18n/lookup';

type T = (key: string, vars?: Record<string, string | number>) => string;

/** Badges show up to 99. */
export const badgeText = (n: number) => (n > 99 ? '99' : String(n));

export function pageTitleKey(page: string, view: string, folder: string): string {
  if (page !== 'mail') return `nav.${page}`;
  if (view === 'timeline' || view === 'board') return `nav.${view}`;
  return `folders.${folder}`;
}

/** The tray's tooltip and status line for N unread inbox messages. */
export function trayTexts(unread: number, t: T): { tooltip: string; status: string } {
  const n = Math.max(0, Math.round(unread));
  if (n === 0) return { tooltip: t('app.name'), status: t('window.trayAllRead') };
  const line = `${n} ${t('common.unread')}`;
  return { tooltip: `${t('app.name')} · ${line}`, status: line };
}

export interface AlertShape {
  accountId: string;
  code: string;
  when?: string;
}

const outageKeys: Record<string, string> = { unreachable: 'alert.unreachable', timeout: 'alert.timeout', tls: 'alert.tls' };

export function alertLine(
  alerts: readonly AlertShape[],
  accounts: readonly { id: string; name: string; email: string }[],
  t: T,
): { line: string; actionKey: string } | null {
  const first = alerts[0];
  if (!first) return null;
  const account = accounts.find((a) => a.id === first.accountId);
  const who = account?.name || account?.email || t('alert.unknownAccount');
  const outage = outageKeys[first.code];
  if (outage) {
    // The server cannot be reached: said as such, tried again on its own.
    const parts = [t('alert.outageTitle', { account: who }), t(outage)];
    if (alerts.length > 1) parts.push(t(countedKey('alert.more', alerts.length - 1), { count: alerts.length - 1 }));
    return { line: parts.join(' · '), actionKey: first.code === 'tls' ? 'alert.fix' : 'alert.retry' };
  }
  const copy = alertCopy(first.code);
  const parts = [t('alert.title', { account: who }), t(copy.text), t(first.when === 'fetch' ? 'alert.seenFetch' : 'alert.seenSend')];
  if (alerts.length > 1) parts.push(t(countedKey('alert.more', alerts.length - 1), { count: alerts.length - 1 }));
  return { line: parts.join(' · '), actionKey: copy.action };
}

export function syncText(
  p: { account: string; folderId: string; done: number; total: number; messages: number; counts?: 'messages' },
  t: T,
): { line: string; share: number; pulsing: boolean } {
  let line = t('sync.title', { account: p.account });
  if (p.counts === 'messages') {
    // A POP3 mailbox filling batch by batch: how much of it is here.
    if (p.total === 0) return { line, share: 0.3, pulsing: true };
    line += ` · ${t(`folders.${p.folderId}`)} · ${t('sync.messagesOf', { done: p.done, total: p.total })}`;
    return { line, share: Math.min(1, p.done / p.total), pulsing: false };
  }
  if (p.total > 1) {
    // the local folder names it; the server's folder name is not in the dictionaries
    const folderName = p.folderId === 'box' ? t('nav.boxes') : t(`folders.${p.folderId}`);
    line += ` · ${folderName} · ${t('sync.progress', { done: p.done, total: p.total })}`;
  }
  if (p.messages > 0) line += ` · ${t(countedKey('sync.messages', p.messages), { count: p.messages })}`;
  const pulsing = p.total <= 1;
  const share = pulsing ? 0.3 : p.total === 0 ? 0 : Math.min(1, p.done / p.total);
  return { line, share, pulsing };
}

/** Whether an account signs in with OAuth: its own `auth`, else an "oauth:" credential reference. */
export function usesOAuth(account: { auth?: string; credentialRef?: string } | null | undefined): boolean {
  if (!account) return false;
  const auth = account.auth || (account.credentialRef?.trim().toLowerCase().startsWith('oauth:') ? 'oauth' : 'password');
  return auth === 'oauth';
}
