// What the wizard's and the edit form's buttons decide before anything is stored or asked.
import { tidyAppPassword } from '../../accounts/forms';
import {
  accountFromForm,
  formReference,
  oauthProviderOfPreset,
  protocolsToCheck,
  validateAccountForm,
  type AccountForm,
  type FormError,
  type ProbeOutcome,
  type Protocol,
} from '../../accounts/providers';
import { passwordReference } from '../../accounts/secrets';
import type { Account } from '../../model/types';
import { checkOfOutcomes, newAccountColor, newAccountId } from './newAccount';

export interface DetectPlan {
  form: AccountForm;
  errors: FormError[];
  /** The protocols to test before the second step, in order. */
  probe: Protocol[];
}

/** Detection needs only a name and an address; it tests at once a typed password of a preset without OAuth. */
/** A new account asks for the sender's name: the mailbox's own name is not how its letters are signed. */
function senderErrors(form: AccountForm): FormError[] {
  return form.fromName.trim() ? [] : [{ field: 'fromName', key: 'account.error.fromName' }];
}

export function detectPlan(form: AccountForm): DetectPlan {
  const tidy = tidyAppPassword(form);
  const errors = [...validateAccountForm(tidy, { password: false }).filter((e) => e.field === 'name' || e.field === 'email'), ...senderErrors(tidy)];
  const probe = !errors.length && !oauthProviderOfPreset(tidy.preset) && tidy.auth === 'password' && tidy.password ? protocolsToCheck(tidy.receipt) : [];
  return { form: tidy, errors, probe };
}

export type SavePlan =
  { ok: false; form: AccountForm; errors: FormError[] } | { ok: true; form: AccountForm; account: Account; secret: string; previousReference?: string };

const secretOf = (form: AccountForm) => (form.auth === 'oauth' ? '' : form.password);

export function finishPlan(form: AccountForm, accounts: readonly Account[], outcomes: readonly ProbeOutcome[], now: Date): SavePlan {
  const granted = form.authorized && oauthProviderOfPreset(form.preset) ? { ...form, auth: 'oauth' as const } : form;
  const tidy = tidyAppPassword(granted);
  const errors = [...validateAccountForm(tidy), ...senderErrors(tidy)];
  if (errors.length) return { ok: false, form: tidy, errors };
  const account = accountFromForm(tidy, newAccountId(tidy.preset, accounts), newAccountColor(accounts), checkOfOutcomes(outcomes, now));
  return { ok: true, form: tidy, account, secret: secretOf(tidy) };
}

/** The protocols the finish tests first: those of a password account with a typed password that no test has answered yet. */
export function finishProbes(form: AccountForm, outcomes: readonly ProbeOutcome[]): Protocol[] {
  if (form.auth !== 'password' || !form.password || oauthProviderOfPreset(form.preset)) return [];
  return protocolsToCheck(form.receipt).filter((protocol) => !outcomes.some((o) => o.protocol === protocol));
}

const sameAddress = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function editPlan(form: AccountForm, editing: Account, outcomes: readonly ProbeOutcome[], now: Date): SavePlan {
  const tidy = tidyAppPassword(form);
  const errors = validateAccountForm(tidy, { password: false });
  // The stored password is named by the address: a new address needs the password again.
  if (!sameAddress(tidy.email, editing.email) && tidy.auth === 'password' && !tidy.password) {
    errors.push({ field: 'password', key: 'account.error.passwordEmail' });
  }
  // Likewise a grant belongs to one address: a new one needs the provider's permission again.
  if (tidy.auth === 'oauth' && !tidy.authorized && formReference(tidy) && formReference(tidy) !== (editing.credentialRef ?? '').trim().toLowerCase()) {
    errors.push({ field: 'oauth', key: 'account.error.oauth' });
  }
  if (errors.length) return { ok: false, form: tidy, errors };
  const account = accountFromForm(tidy, editing.id, editing.color, checkOfOutcomes(outcomes, now, editing.check));
  return {
    ok: true,
    form: tidy,
    account,
    secret: secretOf(tidy),
    previousReference: editing.credentialRef || passwordReference(editing.email),
  };
}
