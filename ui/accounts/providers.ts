// Provider presets, OAuth providers and the account form: what fills the form from an
// address, how it is checked, and the account it becomes.
import type { Account, AccountServer, Security } from '../model/types';
import { mailAccountCheck, mailAccountTest, type ServerSettings } from './mailCommands';
import { memorySecret, oauthReference, passwordReference } from './secrets';
import type { CommandResult } from '../model/outbox';

export type Protocol = 'imap' | 'smtp' | 'pop3';
export type OAuthProviderId = 'google' | 'microsoft';

export interface OAuthProvider {
  id: OAuthProviderId;
  label: string;
  connectKey: string;
  redirectHint: string;
  tenant?: { default: string; hintKey: string };
  stepsKey: string;
  scopeKeys: string[];
  console: string;
}

export const oauthProviders: readonly OAuthProvider[] = [
  {
    id: 'google',
    label: 'Google',
    connectKey: 'account.oauth.connectGoogle',
    redirectHint: 'http://127.0.0.1:PUERTO/',
    stepsKey: 'account.oauth.stepsGoogle',
    scopeKeys: ['account.oauth.scope.mail'],
    console: 'https://console.cloud.google.com/apis/credentials',
  },
  {
    id: 'microsoft',
    label: 'Microsoft',
    connectKey: 'account.oauth.connectMicrosoft',
    redirectHint: 'http://localhost:PUERTO/',
    tenant: { default: 'common', hintKey: 'account.oauth.tenantHint' },
    stepsKey: 'account.oauth.stepsMicrosoft',
    scopeKeys: ['account.oauth.scope.imap', 'account.oauth.scope.smtp'],
    console: 'https://entra.microsoft.com/',
  },
];

// The built-in clients are settings of the build (Vite variables); none is configured here.
const buildEnv = (import.meta as unknown as { env?: Record<string, string | undefined> }).env ?? {};
export const builtinOAuthClients: Readonly<Record<OAuthProviderId, { clientId: string; clientSecret: string; tenant: string }>> = {
  google: { clientId: (buildEnv.VITE_GOOGLE_CLIENT_ID ?? '').trim(), clientSecret: (buildEnv.VITE_GOOGLE_CLIENT_SECRET ?? '').trim(), tenant: '' },
  microsoft: { clientId: '', clientSecret: '', tenant: 'common' },
};

export interface ProviderPreset {
  id: 'gmail' | 'outlook' | 'fastmail' | 'icloud' | 'yahoo' | 'custom';
  label: string;
  domains: string[];
  imap: Omit<AccountServer, 'username'>;
  smtp: Omit<AccountServer, 'username'>;
  pop3: Omit<AccountServer, 'username'>;
  noteKey: string;
}

const tls = (host: string, port: number) => ({ host, port, security: 'tls' as Security });
const starttls = (host: string, port: number) => ({ host, port, security: 'starttls' as Security });

export const providerPresets: readonly ProviderPreset[] = [
  {
    id: 'gmail',
    label: 'Gmail',
    domains: ['gmail.com', 'googlemail.com'],
    imap: tls('imap.gmail.com', 993),
    smtp: tls('smtp.gmail.com', 465),
    pop3: tls('pop.gmail.com', 995),
    noteKey: 'account.note.gmail',
  },
  {
    id: 'outlook',
    label: 'Outlook',
    domains: ['outlook.com', 'hotmail.com', 'live.com', 'msn.com'],
    imap: tls('outlook.office365.com', 993),
    smtp: starttls('smtp.office365.com', 587),
    pop3: tls('outlook.office365.com', 995),
    noteKey: 'account.note.outlook',
  },
  {
    id: 'fastmail',
    label: 'Fastmail',
    domains: ['fastmail.com', 'fastmail.fm'],
    imap: tls('imap.fastmail.com', 993),
    smtp: tls('smtp.fastmail.com', 465),
    pop3: tls('pop.fastmail.com', 995),
    noteKey: 'account.note.fastmail',
  },
  {
    id: 'icloud',
    label: 'iCloud',
    domains: ['icloud.com', 'me.com', 'mac.com'],
    imap: tls('imap.mail.me.com', 993),
    smtp: starttls('smtp.mail.me.com', 587),
    pop3: tls('pop.mail.me.com', 995),
    noteKey: 'account.note.icloud',
  },
  {
    id: 'yahoo',
    label: 'Yahoo',
    domains: ['yahoo.com', 'ymail.com', 'rocketmail.com'],
    imap: tls('imap.mail.yahoo.com', 993),
    smtp: tls('smtp.mail.yahoo.com', 465),
    pop3: tls('pop.mail.yahoo.com', 995),
    noteKey: 'account.note.yahoo',
  },
  { id: 'custom', label: 'Personalizado', domains: [], imap: tls('', 993), smtp: starttls('', 587), pop3: tls('', 995), noteKey: 'account.note.custom' },
];

export interface AccountForm {
  name: string;
  email: string;
  fromName: string;
  password: string;
  preset: ProviderPreset['id'];
  receipt: 'imap' | 'pop3';
  imap: AccountServer;
  smtp: AccountServer;
  pop3: AccountServer;
  auth: 'password' | 'oauth';
  clientId: string;
  clientSecret: string;
  tenant: string;
  authorized: boolean;
}

export interface FormError {
  field: string;
  key: string;
}

export interface ProbeOutcome {
  protocol: Protocol;
  ok: boolean;
  key: string;
  code: string;
  detail?: string;
}

export const oauthProvider = (id: string) => oauthProviders.find((p) => p.id === id) ?? oauthProviders[0];
export const oauthProviderOfPreset = (preset: string): OAuthProviderId | undefined =>
  preset === 'gmail' ? 'google' : preset === 'outlook' ? 'microsoft' : undefined;
export const authOfPreset = (preset: string): 'oauth' | 'password' => (oauthProviderOfPreset(preset) ? 'oauth' : 'password');

export function builtinClient(provider: OAuthProviderId) {
  const client = builtinOAuthClients[provider];
  return client.clientId ? client : undefined;
}

export const isBuiltinClient = (provider: OAuthProviderId, clientId: string) => {
  const builtin = builtinOAuthClients[provider].clientId;
  return builtin !== '' && clientId.trim() === builtin;
};

export function clientSecretFor(provider: OAuthProviderId, clientId: string, typed = ''): string {
  const secret = typed.trim();
  if (secret) return secret;
  return isBuiltinClient(provider, clientId) ? builtinOAuthClients[provider].clientSecret : '';
}

export const isGmailPreset = (preset: string) => preset === 'gmail';
export const compactAppPassword = (text: string) => text.replace(/\s+/g, '').toLowerCase();
export const isAppPassword = (text: string) => /^[a-z]{16}$/.test(compactAppPassword(text));

export function emailDomain(address: string): string {
  const at = address.lastIndexOf('@');
  return at < 0
    ? ''
    : address
        .slice(at + 1)
        .trim()
        .toLowerCase();
}

export function presetForEmail(address: string): ProviderPreset {
  const domain = emailDomain(address);
  return providerPresets.find((p) => domain && p.domains.includes(domain)) ?? providerPresets[providerPresets.length - 1];
}

const presetById = (id: string) => providerPresets.find((p) => p.id === id) ?? providerPresets[providerPresets.length - 1];

export function presetServers(preset: ProviderPreset, address: string): { imap: AccountServer; smtp: AccountServer; pop3: AccountServer } {
  const username = address.trim();
  if (preset.id === 'custom') {
    const domain = emailDomain(address);
    const host = (prefix: string) => (domain ? `${prefix}.${domain}` : '');
    return {
      imap: { host: host('imap'), port: 993, security: 'tls', username },
      smtp: { host: host('smtp'), port: 587, security: 'starttls', username },
      pop3: { host: host('pop'), port: 995, security: 'tls', username },
    };
  }
  return { imap: { ...preset.imap, username }, smtp: { ...preset.smtp, username }, pop3: { ...preset.pop3, username } };
}

export function presetAuth(presetId: string): Pick<AccountForm, 'auth' | 'tenant' | 'clientId' | 'clientSecret'> {
  const provider = oauthProviderOfPreset(presetId);
  const builtin = provider ? builtinClient(provider) : undefined;
  return {
    auth: authOfPreset(presetId),
    tenant: provider === 'microsoft' ? builtinOAuthClients.microsoft.tenant || 'common' : '',
    clientId: builtin?.clientId ?? '',
    clientSecret: builtin?.clientSecret ?? '',
  };
}

export function emptyAccountForm(): AccountForm {
  return {
    name: '',
    email: '',
    fromName: '',
    password: '',
    preset: 'custom',
    receipt: 'imap',
    ...presetServers(presetById('custom'), ''),
    ...presetAuth('custom'),
    authorized: false,
  };
}

export function accountFormFor(address: string, name = ''): AccountForm {
  const preset = presetForEmail(address);
  return {
    name,
    email: address,
    fromName: name,
    password: '',
    preset: preset.id,
    receipt: 'imap',
    ...presetServers(preset, address),
    ...presetAuth(preset.id),
    authorized: false,
  };
}

export function formReference(form: AccountForm): string {
  const provider = oauthProviderOfPreset(form.preset);
  return provider ? oauthReference(provider, form.email) : '';
}

export function keepAuthorization(form: AccountForm, patch: Partial<AccountForm>): Partial<AccountForm> {
  return formReference({ ...form, ...patch }) === formReference(form) ? patch : { ...patch, authorized: false };
}

export function applyPreset(form: AccountForm, presetId: string): AccountForm {
  const preset = presetById(presetId);
  return { ...form, preset: preset.id, ...presetServers(preset, form.email), ...presetAuth(preset.id) };
}

export function defaultPort(security: string, protocol: Protocol): number {
  const table: Record<string, Record<Protocol, number>> = {
    tls: { imap: 993, pop3: 995, smtp: 465 },
    starttls: { imap: 143, pop3: 110, smtp: 587 },
  };
  return (table[security] ?? { imap: 143, pop3: 110, smtp: 25 })[protocol];
}

const addressPattern = /^[^\s@]+@[^\s@]+\.[^\s@]{2,}$/;

export function validateAccountForm(form: AccountForm, options: { password?: boolean } = {}): FormError[] {
  const checkSecret = options.password !== false;
  const errors: FormError[] = [];
  if (!form.name.trim()) errors.push({ field: 'name', key: 'account.error.name' });
  if (!addressPattern.test(form.email.trim())) errors.push({ field: 'email', key: 'account.error.email' });
  if (form.auth === 'oauth') {
    if (!form.clientId.trim()) errors.push({ field: 'clientId', key: 'account.error.clientId' });
    if (checkSecret && !form.authorized) errors.push({ field: 'oauth', key: 'account.error.oauth' });
  } else if (checkSecret) {
    if (!form.password) errors.push({ field: 'password', key: 'account.error.password' });
    else if (isGmailPreset(form.preset) && !isAppPassword(form.password)) errors.push({ field: 'password', key: 'account.error.appPassword' });
  }
  for (const protocol of [form.receipt, 'smtp'] as Protocol[]) {
    const entry = form[protocol];
    if (!entry.host.trim() || /\s/.test(entry.host.trim())) errors.push({ field: `${protocol}.host`, key: 'account.error.host' });
    const port = Number(entry.port);
    if (!Number.isInteger(port) || port < 1 || port > 65535) errors.push({ field: `${protocol}.port`, key: 'account.error.port' });
  }
  return errors;
}

export function accountFromForm(form: AccountForm, id: string, color: string, check?: Account['check']): Account {
  const email = form.email.trim();
  const entry = (server: AccountServer): AccountServer => ({ ...server, host: server.host.trim(), username: server.username.trim() || email });
  const provider = form.auth === 'oauth' ? oauthProviderOfPreset(form.preset) : undefined;
  const name = form.name.trim();
  return {
    id,
    name,
    email,
    provider: form.receipt === 'pop3' ? 'pop3' : isGmailPreset(form.preset) ? 'gmail' : 'imap',
    color,
    fromName: form.fromName.trim() || name,
    servers: { imap: entry(form.imap), smtp: entry(form.smtp), ...(form.pop3.host.trim() ? { pop3: entry(form.pop3) } : {}) },
    credentialRef: provider ? oauthReference(provider, email) : passwordReference(email),
    ...(provider
      ? {
          auth: 'oauth' as const,
          oauth: { provider, clientId: form.clientId.trim(), ...(provider === 'microsoft' ? { tenant: form.tenant.trim() || 'common' } : {}) },
        }
      : {}),
    ...(check ? { check } : {}),
  };
}

const outcomeCodes = new Set(['auth', 'unreachable', 'timeout', 'tls', 'protocol', 'config', 'credential', 'oauth', 'scope']);
export const testResultKey = (ok: boolean, code: string) => (ok ? 'account.test.ok' : `account.test.${outcomeCodes.has(code) ? code : 'protocol'}`);

export function probeOutcomeOf(protocol: Protocol, result: CommandResult): ProbeOutcome {
  const code = result.ok ? 'ok' : result.code || 'protocol';
  return { protocol, ok: result.ok, key: testResultKey(result.ok, code), code, ...(result.detail ? { detail: result.detail } : {}) };
}

const settingsOf = (entry: AccountServer): ServerSettings => ({ host: entry.host.trim(), port: entry.port, security: entry.security });

export async function probeForm(form: AccountForm, protocol: Protocol): Promise<ProbeOutcome | null> {
  const entry = form[protocol];
  const username = entry.username.trim() || form.email.trim();
  let result: CommandResult | null;
  if (form.auth === 'oauth') {
    const reference = form.email.trim() ? formReference(form) : '';
    if (!reference) return null;
    result = await mailAccountCheck(protocol, settingsOf(entry), username, reference);
  } else if (form.password) {
    result = await mailAccountTest(protocol, settingsOf(entry), username, form.password);
  } else {
    // Nothing typed: the password kept in the keyring for this address is the one tested.
    if (!form.email.trim()) return null;
    result = await mailAccountCheck(protocol, settingsOf(entry), username, passwordReference(form.email));
  }
  return result ? probeOutcomeOf(protocol, result) : null;
}

export function plausibilityCheck(account: Account, protocol: Protocol, secret: string): ProbeOutcome {
  const entry = account.servers?.[protocol];
  const detail = entry ? `${entry.host}:${entry.port}` : account.email;
  if (!entry || !entry.host.includes('.')) return { protocol, ok: false, key: 'account.test.unreachable', code: 'unreachable', detail };
  if (secret.length < 4) return { protocol, ok: false, key: 'account.test.auth', code: 'auth', detail };
  return { protocol, ok: true, key: 'account.test.ok', code: 'ok', detail };
}

export async function checkSavedAccount(
  account: Account,
  protocol: Protocol,
  secretOf: (reference: string) => string | undefined = memorySecret,
): Promise<ProbeOutcome | null> {
  const entry = account.servers?.[protocol];
  if (!entry) return { protocol, ok: false, key: 'account.test.noserver', code: 'config', detail: account.email };
  const reference = account.credentialRef || passwordReference(account.email);
  const result = await mailAccountCheck(protocol, settingsOf(entry), entry.username.trim() || account.email, reference);
  if (result) return probeOutcomeOf(protocol, result);
  if (account.auth === 'oauth' || reference.startsWith('oauth:')) return null;
  const secret = secretOf(reference);
  if (secret === undefined) return { protocol, ok: false, key: 'account.test.credential', code: 'credential' };
  return plausibilityCheck(account, protocol, secret);
}

export const protocolsToCheck = (receipt: string): Protocol[] => [receipt === 'pop3' ? 'pop3' : 'imap', 'smtp'];
export const receiptOf = (provider: string): 'imap' | 'pop3' => (provider === 'pop3' ? 'pop3' : 'imap');
