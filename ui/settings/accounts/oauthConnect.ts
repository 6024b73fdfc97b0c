// Asking the provider for the grant from the form, and the words for what came back.
import { builtinClient, clientSecretFor, oauthProvider, testResultKey, type AccountForm, type OAuthProviderId } from '../../accounts/providers';
import { mailOauthStart, type OAuthResult } from '../../accounts/mailCommands';
import { shownDetail } from '../../accounts/outcomeDetail';
import type { Translate } from '../../i18n';

export type ConnectOutcome = { granted: true; message: string } | { granted: false; message: string };

export function connectOutcome(form: Pick<AccountForm, 'email'>, answer: OAuthResult | null, t: Translate): ConnectOutcome {
  if (!answer) return { granted: false, message: t('account.oauth.unavailable') };
  if (!answer.ok) {
    const text = t(testResultKey(false, answer.code ?? 'oauth'));
    return { granted: false, message: answer.detail ? `${text} · ${shownDetail(answer.detail, t)}` : text };
  }
  if (answer.email && answer.email.trim().toLowerCase() !== form.email.trim().toLowerCase()) {
    return { granted: false, message: t('account.oauth.otherAccount', { email: answer.email }) };
  }
  return { granted: true, message: t('account.oauth.connected') };
}

export async function connectForm(form: AccountForm, provider: OAuthProviderId, language: string, t: Translate): Promise<ConnectOutcome> {
  const email = form.email.trim();
  if (!email.includes('@')) return { granted: false, message: t('account.oauth.needEmail') };
  const answer = await mailOauthStart({
    email,
    provider,
    clientId: form.clientId.trim(),
    tenant: form.tenant.trim(),
    clientSecret: clientSecretFor(provider, form.clientId, form.clientSecret),
    language,
  });
  return connectOutcome(form, answer, t);
}

/** Whether the form uses the client built into this version. */
export function usesBuiltinClient(form: Pick<AccountForm, 'clientId'>, provider: OAuthProviderId): boolean {
  const builtin = builtinClient(provider);
  return !!builtin && form.clientId.trim() === builtin.clientId;
}

export function connectLabelKey(provider: OAuthProviderId, connecting: boolean, authorized: boolean): string {
  if (connecting) return 'account.oauth.waiting';
  return authorized ? 'account.oauth.reconnect' : oauthProvider(provider).connectKey;
}
