// The server boxes of the account form: the port as typed, the security and receipt choices.
import { defaultPort, type AccountForm, type FormError, type ProbeOutcome, type Protocol } from '../../accounts/providers';
import { providerPresets } from '../../accounts/providers';
import type { Security } from '../../model/types';
import type { Translate } from '../../i18n';

export const securityChoices: readonly { value: Security; key: string }[] = [
  { value: 'tls', key: 'account.security.tls' },
  { value: 'starttls', key: 'account.security.starttls' },
  { value: 'none', key: 'account.security.none' },
];

export const receiptChoices: readonly { value: 'imap' | 'pop3'; key: string }[] = [
  { value: 'imap', key: 'account.receipt.imap' },
  { value: 'pop3', key: 'account.receipt.pop3' },
];

/** Only the digits count; a port that cannot be read is 0, which validation refuses. */
export function portFromText(text: string): number {
  const digits = text.replace(/\D+/g, '');
  const port = digits ? Number(digits) : 0;
  return Number.isSafeInteger(port) ? port : 0;
}

export const portText = (port: number) => (port > 0 ? String(port) : '');

/** Choosing a security moves the port to that security's usual one. */
export function securityPatch(form: AccountForm, protocol: Protocol, security: Security): Partial<AccountForm> {
  return { [protocol]: { ...form[protocol], security, port: defaultPort(security, protocol) } };
}

export const serverProtocols = (form: Pick<AccountForm, 'receipt'>): Protocol[] => [form.receipt, 'smtp'];

/** The outcomes with one protocol's replaced (or added at the end). */
export function withOutcome(outcomes: readonly ProbeOutcome[], outcome: ProbeOutcome): ProbeOutcome[] {
  const at = outcomes.findIndex((o) => o.protocol === outcome.protocol);
  return at < 0 ? [...outcomes, outcome] : outcomes.map((o, i) => (i === at ? outcome : o));
}

/** The text of a form error, with the protocol or provider it names. */
export function formErrorText(error: FormError, form: Pick<AccountForm, 'preset'>, t: Translate): string {
  const protocol = error.field.includes('.') ? error.field.split('.')[0].toUpperCase() : '';
  if (error.key === 'account.error.appPassword') {
    return t(error.key, { protocol: providerPresets.find((p) => p.id === form.preset)?.label ?? '' });
  }
  return t(error.key, { protocol });
}

export const errorsOf = (errors: readonly FormError[], field: string) => errors.filter((e) => e.field === field);
