// The account form around a saved account: how an account signs in, the form it opens
// as, how typing an address reshapes the form, and the checks kept on the account.
import type { Account, AccountCheck, CheckEntry } from '../model/types';
import {
  accountFormFor,
  isGmailPreset,
  compactAppPassword,
  oauthProvider,
  presetAuth,
  presetForEmail,
  presetServers,
  protocolsToCheck,
  receiptOf,
  type AccountForm,
  type ProbeOutcome,
  type Protocol,
} from './providers';
import { isOAuthReference } from './secrets';

type SignIn = Pick<Account, 'auth' | 'credentialRef'>;

export const authOf = (account: SignIn): 'oauth' | 'password' =>
  account.auth === 'oauth' || isOAuthReference(account.credentialRef ?? '') ? 'oauth' : 'password';

export const usesOAuth = (account: SignIn) => authOf(account) === 'oauth';

/** The provider's name for OAuth accounts ("OAuth" without provider data), empty for passwords. */
export function oauthLabel(account: Pick<Account, 'auth' | 'credentialRef' | 'oauth'>): string {
  if (!usesOAuth(account)) return '';
  return account.oauth ? oauthProvider(account.oauth.provider).label : 'OAuth';
}

export const oauthOf = (account: Pick<Account, 'auth' | 'credentialRef' | 'oauth'>) => (usesOAuth(account) ? account.oauth : undefined);

/** The form an account opens as: never its secrets. */
export function accountFormOf(account: Account): AccountForm {
  const preset = account.provider === 'local' ? presetForEmail('') : presetForEmail(account.email);
  const fallback = presetServers(preset, account.email);
  const oauth = oauthOf(account);
  return {
    ...accountFormFor(account.email, account.name),
    fromName: account.fromName,
    preset: preset.id,
    receipt: receiptOf(account.provider),
    imap: account.servers?.imap ?? fallback.imap,
    smtp: account.servers?.smtp ?? fallback.smtp,
    pop3: account.servers?.pop3 ?? fallback.pop3,
    auth: authOf(account),
    clientId: oauth?.clientId ?? '',
    clientSecret: '',
    tenant: oauth?.tenant ?? (oauth?.provider === 'microsoft' ? 'common' : ''),
    authorized: usesOAuth(account),
  };
}

/** The patch a newly typed address makes: only the user names when the servers stay. */
export function emailChange(form: AccountForm, address: string, keepServers: boolean): Partial<AccountForm> {
  const username = address.trim();
  if (keepServers) {
    return {
      email: address,
      imap: { ...form.imap, username },
      smtp: { ...form.smtp, username },
      pop3: { ...form.pop3, username },
    };
  }
  const preset = presetForEmail(address);
  return { email: address, preset: preset.id, ...presetServers(preset, address), ...presetAuth(preset.id) };
}

/** Gmail app passwords are shown in groups with spaces; the server wants them compact. */
export function tidyAppPassword(form: AccountForm): AccountForm {
  if (form.auth !== 'password' || !isGmailPreset(form.preset)) return form;
  const compact = compactAppPassword(form.password);
  return compact === form.password ? form : { ...form, password: compact };
}

export const checkEntry = (outcome: Pick<ProbeOutcome, 'ok' | 'code' | 'detail'>): CheckEntry => ({
  ok: outcome.ok,
  code: outcome.code,
  ...(outcome.detail ? { detail: outcome.detail } : {}),
});

export function withCheck(check: AccountCheck | undefined, protocol: Protocol, entry: CheckEntry, time: Date): AccountCheck {
  return { ...(check ?? {}), [protocol]: entry, at: time.toISOString() } as AccountCheck;
}

export function failedChecks(account: Pick<Account, 'provider' | 'check'>): { protocol: Protocol; outcome: CheckEntry }[] {
  const check = account.check;
  if (!check) return [];
  return protocolsToCheck(receiptOf(account.provider)).flatMap((protocol) => {
    const outcome = check[protocol];
    return outcome && !outcome.ok ? [{ protocol, outcome }] : [];
  });
}
